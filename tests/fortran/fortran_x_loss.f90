! A Fortran program whose X server or window goes while it draws on the
! screen and into plot.ps (argument "draw") or waits for a mark ("cursor").
! test_window_private_server runs it on a private Xvfb and kills the
! server or the window's client after the program has written "ready";
! with PLT_CHILD_REOPEN set, it opens the plot again and waits for a line
! on standard input before PLCLOSE.  Built with PLT_USE_MODULE it uses
! module libplt.
program fortran_x_loss
#ifdef PLT_USE_MODULE
  use libplt
#endif
  use iso_c_binding, only: c_int
  implicit none
  interface
    function usleep(us) bind(C, name='usleep')
      import :: c_int
      integer(c_int), value :: us
      integer(c_int) :: usleep
    end function
  end interface
  character(len=16) :: mode, reopen
  character :: key
  real :: x, y
  integer :: n, i, rc, start, now, rate, status
  character(len=1) :: go

  call get_command_argument(1, mode)
  call plinitialize()
  call plopen(0.5, 0, 3)
  call plotabs(1.0, 1.0, 3)
  call plotabs(2.0, 2.0, 2)
  call plflush()
  write(*, '(a)') 'ready'
  flush(6)
  if (mode == 'cursor') then
    call getcursorxy(x, y, key)
    write(*, '(a, i0)') 'key ', ichar(key)
    call plotabs(3.0, 3.0, 2)
  else
    ! About 600 ms of lines, flushed every 20, a new page every 2000.
    call system_clock(start, rate)
    n = 0
    do
      do i = 1, 20
        x = 0.5 + real(mod(n, 100)) * 0.1
        call plotabs(x, 0.5, 3)
        call plotabs(10.5 - x, 8.0, 2)
        n = n + 1
      end do
      call plflush()
      if (mod(n, 2000) == 0) call plopen(0.5, 0, 3)
      rc = usleep(1000_c_int)
      call system_clock(now)
      if (real(now - start) / real(rate) > 0.6) exit
    end do
  end if
  call get_environment_variable('PLT_CHILD_REOPEN', reopen, status=status)
  if (status == 0) then
    call plopen(0.5, 0, 3)
    call plotabs(1.0, 1.0, 3)
    call plotabs(2.0, 2.0, 2)
    call plflush()
    write(*, '(a)') 'reopened'
    flush(6)
    read(*, '(a)') go
  end if
  call plclose()
end program fortran_x_loss
