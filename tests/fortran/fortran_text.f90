! Draws text beyond ASCII and escapes into plot.ps through the Fortran
! entry points: UTF-8 in CHARACTER values (a character is as many bytes as
! its UTF-8 sequence, while nchar counts characters), PLESCAPE with a
! value that has trailing blanks, escapes in the three fonts and the
! markup of a graph's titles.  test_fortran makes the same calls from C++
! and compares the files byte for byte, and what the two print.
program fortran_text
#ifdef PLT_USE_MODULE
  use libplt
#endif
  implicit none
  ! The degree sign as its two UTF-8 bytes, for a text built by concatenation.
  character(len=*), parameter :: degree = char(194) // char(176)
  character(len=12) :: padded

  call plinitialize()
  call plopen(0.0, 0, 2)
  ! UTF-8 as written in the source; nchar -1 takes the whole declared length.
  call plchar(1.0, 7.8, 0.2, 'T = 20 °C ± 0.5, µ = 3 Å', 0.0, -1)
  ! nchar counts characters, not bytes: the first two Greek letters.
  call plchar(1.0, 7.2, 0.2, 'αβγδ', 0.0, 2)
  ! Built from bytes, then continued where the pen stopped.
  call plchar(1.0, 6.6, 0.2, '20' // degree, 0.0, -1)
  call plchar(999.0, 999.0, 0.2, 'C', 0.0, 1)
  ! A variable's trailing blanks are cells of the text too.
  padded = 'x ≤ y'
  call plchar(1.0, 6.0, 0.2, padded, 0.0, -1)
  call plchar(999.0, 999.0, 0.2, '|', 0.0, 1)
  ! Characters without a glyph: boxes, and one message for the text.
  call plchar(1.0, 5.4, 0.2, 'CJK 中文', 0.0, -1)
  ! The backslash as escape character (gfortran keeps it as written).
  call plescape('\')
  call plchar(1.0, 4.8, 0.2, 'x\u2\d + y\d0\u = \ga\gb, 10\u-3\d \(0x3A9) \(176)C \\', 0.0, -1)
  call plslan(1.0, 4.2, 0.2, 'slanted \fr upright \fs math \fn own', 0.0, -1)
  ! nchar counts the characters an escape is written with.
  call plchar(1.0, 3.6, 0.2, 'a\ub\dc', 0.0, 4)
  ! A letter is refused with a message; the backslash stays.
  call plescape('a')
  call plchar(1.0, 3.0, 0.2, 'still \gp', 0.0, -1)
  ! Another escape character, given with trailing blanks: its first character counts.
  call plescape('#   ')
  call plmath(6.0, 2.4, 0.2, 'a#u2#d #gs \u ##', 30.0, -1)
  ! A blank: text as written again.
  call plescape(' ')
  call plchar(1.0, 1.8, 0.2, 'as written: #u \u', 0.0, -1)
  call plend()
  ! A graph whose titles read markup, with the escape character set.
  call plescape('\')
  call plgraph(0.0, 10.0, 0.0, 5.0, 0, 't_{0} (\gms)', 'V^{2} (µV)', 'Power $\alpha^2 + \beta_i$')
  call plescape(' ')
  call plend()
  call plclose()
end program fortran_text
