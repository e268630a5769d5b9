! A graph in three calls, as examples/quick_graph.cpp draws it: PLOPEN,
! PLGRAPH (the labelled axes box, data units from then on) and PLDATA for
! each series.  Module libplt checks every call's arguments.
program quick_graph
  use libplt
  implicit none
  integer, parameter :: n = 7
  real, parameter :: tau = 3.0   ! ms
  real :: t(n), up(n), down(n)
  integer :: i
  do i = 1, n
    t(i) = 2.0 * real(i - 1)
    down(i) = 10.0 * exp(-t(i) / tau)
    up(i) = 10.0 - down(i)
  end do
  call plinitialize()
  call plopen(0.0, 0, 2)
  call plgraph(0.0, 12.0, 0.0, 10.0, 0, 'Time (ms)', 'Voltage (V)', &
               'A capacitor charging and discharging')
  call pldata(t, up, n, 2)
  call pldata(t, down, n, 0)
  call plclose()
end program quick_graph
