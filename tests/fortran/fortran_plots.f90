! Two plots drawn in turn through the Fortran entry points: plot 1 into
! plot.ps, a second plot (PLNEWPLOT, PLSELECT) into plot2.ps.  test_fortran
! makes the same calls from C++ and compares the files byte for byte, and
! reads the ids the program prints.
program fortran_plots
#ifdef PLT_USE_MODULE
  use libplt
#endif
  implicit none
#ifndef PLT_USE_MODULE
  integer, external :: plnewplot, plcurrentplot
#endif
  integer :: id

  call plinitialize()
  call plopen(0.0, 0, 2)
  id = plnewplot()
  call plselect(id)
  call plopen(0.0, 0, 2)
  call plotabs(1.0, 1.0, 3)
  call plselect(1)
  call plotabs(1.0, 1.0, 3)
  call plotabs(5.0, 1.0, 2)
  call plselect(id)
  call plotabs(1.0, 5.0, 2)
  print '(a, i0, a, i0)', ' plot ', id, ' current ', plcurrentplot()
  call plselect(1)
  call plclose()
  call plfreeplot(id)
  print '(a, i0)', ' current ', plcurrentplot()
end program fortran_plots
