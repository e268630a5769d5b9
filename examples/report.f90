! The report figure, as examples/report.cpp draws it: the same PostScript.
program report
  use libplt
  implicit none
  real :: t(11), a(11, 3), err(11), f(10), model(10), measured(10)
  character(len=8) :: names(3) = [character(len=8) :: 'α = 0.5', 'α = 1', 'α = 2']
  integer :: i, k
  t = [(real(i), i = 0, 10)]
  a(:, 1) = [1.00, 0.84, 0.64, 0.43, 0.22, 0.04, -0.11, -0.21, -0.27, -0.29, -0.28]
  a(:, 2) = [1.00, 0.64, 0.22, -0.11, -0.27, -0.28, -0.20, -0.09, 0.01, 0.07, 0.08]
  a(:, 3) = [1.00, 0.22, -0.27, -0.20, 0.01, 0.08, 0.03, -0.02, -0.02, 0.00, 0.01]
  err = [0.05, 0.05, 0.06, 0.06, 0.07, 0.07, 0.08, 0.08, 0.09, 0.09, 0.1]
  f = [1., 2., 5., 10., 20., 50., 100., 200., 500., 1000.]
  model = [0.999, 0.998, 0.985, 0.941, 0.8, 0.39, 0.138, 0.0385, 0.00636, 0.0016]
  measured = [0.999, 1.11, 0.838, 1.02, 0.827, 0.339, 0.157, 0.0363, 0.00594, 0.00183]
  call plinitialize()
  call plopen(0.0, 0, 4)
  call plpanel(2, 1, 1)
  call plgraph(0.0, 10.0, -0.4, 1.2, 0, 'Delay (µs)', 'Amplitude (V)', 'Pulse response')
  do k = 1, 3
    call pllabel(trim(names(k)))
    call pldata(t, a(:, k), 11, -1)
    if (k == 1) call plerrbars(t, a(:, 1), 11, err, err, 2, 0.08)
  end do
  call pllegend(0)
  call plpanel(2, 1, 2)
  call plgraph(1.0, 1000.0, 1e-3, 2.0, 3, 'Frequency (kHz)', 'Power (relative)', 'Spectrum')
  call pllabel('model')
  call pldata(f, model, 10, -1)
  call pllabel('measured')
  call plscatter(f, measured, 10, -1, 0.0)
  call pllegend(3)
  call plclose()
end program report
