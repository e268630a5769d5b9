! Draws a small plot into plot.ps through the Fortran entry points of
! libPlt.  test_fortran makes the same calls from C++ and compares the two
! files byte for byte.  Built with PLT_USE_MODULE it uses module libplt,
! which must change nothing in what it draws.
program fortran_plot
#ifdef PLT_USE_MODULE
  use libplt
#endif
  implicit none
  real :: x(5), y(5)
  x = [1.0, 3.0, 3.0, 1.0, 1.0]
  y = [1.0, 1.0, 2.5, 2.5, 1.0]

  call plinitialize()
  call plopen(0.0, 0, 2)
  ! A frame in absolute inches.
  call plotabs(0.5, 0.5, 3)
  call plotabs(10.5, 0.5, 2)
  call plotabs(10.5, 8.0, 2)
  call plotabs(0.5, 8.0, 2)
  call plotabs(0.5, 0.5, 2)
  ! A dashed, wider diagonal in user units of half an inch.
  call newpen(3)
  call newpat(255)
  call newfactor(0.5)
  call plot(2.0, 2.0, 3)
  call plot(8.0, 6.0, 2)
  ! The same rectangle open and filled, at two scales.
  call newpat(-1)
  call newpen(1)
  call polyline(x, y, 5, 0)
  call newfactor(2.0)
  call polyline(x, y, 4, 1)
  ! Text through a CHARACTER argument: nchar -1 takes its declared length.
  call newfactor(1.0)
  call plchar(1.0, 7.0, 0.25, 'Fortran ', 0.0, -1)
  call plchar(999.0, 999.0, 0.25, 'XY', 0.0, 2)
  call plend()
  call plclose()
end program fortran_plot
