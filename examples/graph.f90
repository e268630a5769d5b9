! A labelled graph with axes, drawn into plot.ps with the pen-plotter
! calls, as graph.f draws it, using module libplt (libplt.f90, compiled
! beside this program): the compiler checks every call's arguments.
program graph
  use libplt
  implicit none
  integer, parameter :: n = 50
  real :: t(n + 2), v(n + 2)  ! SCALE stores its first value and step behind the data
  integer :: i
  do i = 1, n
    t(i) = 0.1 * real(i - 1)
    v(i) = exp(-0.5 * t(i)) * cos(3.0 * t(i))
  end do
  call plots(0, 0, 0)
  call plot(1.5, 1.0, -3)
  call scale(t, 8.0, n, 1)
  call scale(v, 6.0, n, 1)
  call axis(0.0, 0.0, 'TIME (S)', -8, 8.0, 0.0, t(n + 1), t(n + 2))
  call axis(0.0, 0.0, 'VOLTAGE (V)', 11, 6.0, 90.0, v(n + 1), v(n + 2))
  call line(t, v, n, 1, 1, 4)
  call symbol(1.0, 6.3, 0.21, 'DAMPED OSCILLATION', 0.0, 18)
  call plot(0.0, 0.0, 999)
end program graph
