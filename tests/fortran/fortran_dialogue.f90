! The console dialogue through the Fortran entry points: a record, a
! prompt, an integer answer with a default, a text answer, numbers read
! from a text and an integer field.  Answers come from standard input.
program fortran_dialogue
  implicit none
  logical :: console_read, console_read_int
  integer :: read_ints
  integer :: n, vals(2), status
  character(len=6) :: word
  character(len=4) :: field

  call console_write('Dialogue')
  call console_prompt(' Enter # colors: ')
  n = -1
  if (.not. console_read_int(4, 64, n)) n = -2
  call console_record('')
  call field_i(n, field)
  call console_record('colors [' // field // ']')
  if (.not. console_read(word)) word = 'ended'
  call console_record('word [' // word // ']')
  status = read_ints('3, 4', vals, 2)
  call field_i(status * 100 + vals(1) * 10 + vals(2), field)
  call console_record('ints [' // field // ']')
  call field_i(12345, field)
  call console_record('wide [' // field // ']')
end program fortran_dialogue
