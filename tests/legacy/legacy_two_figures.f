C     Two figures of one run, as the demonstration drivers of old packages
C     draw them: each begun by PLOTS and ended by PLOT(..., 999).  Both
C     must reach plot.ps and every file of KESTREL_OUTPUT, the second
C     after the first, as if the first had not been closed.
      PROGRAM TWO
      CALL PLOTS(0, 0, 0)
      CALL PLOT(1.0, 1.0, 3)
      CALL PLOT(3.0, 1.0, 2)
      CALL SYMBOL(1.0, 2.0, 0.3, 'FIRST', 0.0, 5)
      CALL PLOT(0.0, 0.0, 999)
      CALL PLOTS(0, 0, 0)
      CALL PLOT(1.0, 1.0, 3)
      CALL PLOT(1.0, 4.0, 2)
      CALL SYMBOL(2.0, 2.0, 0.3, 'SECOND', 0.0, 6)
      CALL PLOT(0.0, 0.0, 999)
      END
