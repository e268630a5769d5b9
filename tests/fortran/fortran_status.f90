! PLSTATUS read from Fortran after calls that are refused and after one
! that succeeds; one item per line, by name, for test_fortran.
program fortran_status
#ifdef PLT_USE_MODULE
  use libplt
#endif
  implicit none
#ifndef PLT_USE_MODULE
  integer, external :: plstatus
#endif

  call plinitialize()
  call plopen(0.0, 0, 2)
  call plotabs(1.0, 1.0, 3)
  call plotabs(2.0, 1.0, 2)
  call plselect(99)
  print '(a, i0)', 'select_99 ', plstatus()
  call newzoomabs(0.0, 0.0, 0.0, 1.0)
  print '(a, i0)', 'zoom_0 ', plstatus()
  call newzoomabs(0.0, 0.0, 1.0, 1.0)
  print '(a, i0)', 'zoom_1 ', plstatus()
  call plsave('fig.doc')
  print '(a, i0)', 'save_doc ', plstatus()
  call newpen(2)
  print '(a, i0)', 'after_newpen ', plstatus()
  call plsave('no/such/dir/fig.svg')
  print '(a, i0)', 'save_nodir ', plstatus()
  call plsave('fig.svg')
  print '(a, i0)', 'save_svg ', plstatus()
  call plclose()
  print '(a, i0)', 'close ', plstatus()
end program fortran_status
