! Passes CHARACTER and LOGICAL arguments and function results through the
! Fortran entry points of libPlt and prints what came back, one item per
! line, each line starting with its name.  Built with PLT_USE_MODULE it
! uses module libplt instead of declaring the functions it calls.
program fortran_args
#ifdef PLT_USE_MODULE
  use libplt
  implicit none
#else
  implicit none
  logical :: unit_is_open, unit_open_text, unit_write_text, unit_close
  real :: xusr2abs
  integer :: iram
#endif
  logical :: flag
  integer :: ir, ig, ib
  character(len=8) :: cname
  character(len=10) :: word

  ! CHARACTER in with its hidden length (trailing blanks belong to the
  ! record, not to the file name), LOGICAL in, LOGICAL results.
  write(*, '(a,l1)') 'open ', unit_open_text(12, 'fortran_args.txt   ')
  write(*, '(a,l1)') 'is_open ', unit_is_open(12)
  write(*, '(a,l1)') 'write ', unit_write_text(12, 'two blanks follow  ')
  write(*, '(a,l1)') 'close ', unit_close(12, .true.)
  write(*, '(a,l1)') 'reopened ', unit_is_open(12)
  write(*, '(a,l1)') 'late_write ', unit_write_text(12, 'lost')

  call plinitialize()
  ! LOGICAL out, written back whatever it held before.
  flag = .false.
  call getrevvideo(flag)
  write(*, '(a,l1)') 'revvideo_from_false ', flag
  flag = .true.
  call getrevvideo(flag)
  write(*, '(a,l1)') 'revvideo_from_true ', flag
  ! CHARACTER out: the name is cut to the 8 characters declared here.
  cname = '????????'
  call getcolorrgb(6, ir, ig, ib, cname)
  write(*, '(a,3i4,3a)') 'color6 ', ir, ig, ib, ' [', cname, ']'
  ! CHARACTER in-out.
  word = 'mixed Case'
  call convrt2uc(word)
  write(*, '(3a)') 'upper [', word, ']'
  ! REAL and INTEGER function results.
  call newusertrans(1.0, 0.0, 0.5, 1.0)
  write(*, '(a,f8.3)') 'xusr2abs ', xusr2abs(2.0)
  write(*, '(a,i6)') 'iram ', iram(4660, -8, 255)
end program fortran_args
