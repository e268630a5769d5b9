C     The drawing of legacy_hollerith.f, its text passed as CHARACTER.
      PROGRAM CHARS
      INTEGER I
      CALL PLOTS(0, 0, 0)
      DO 10 I = 1, 5
         CALL SYMBOL(REAL(I), 1.0, 0.2, CHAR(I), 0.0, -1)
   10 CONTINUE
      CALL SYMBOL(6.0, 1.5, 0.2, CHAR(2), 0.0, -2)
      CALL SYMBOL(1.0, 2.0, 0.2, 'DDDD', 0.0, 4)
      CALL SYMBOL(1.0, 3.0, 0.2, 'A', 0.0, 1)
      CALL SYMBOL(2.0, 3.0, 0.2, 'T', 0.0, 0)
      CALL SYMBOL(1.0, 4.0, 0.2, 'TABLE 1 XYZ ', 0.0, 12)
      CALL AXIS(1.0, 5.0, 'TABLE 1', -7, 5.0, 0.0, 0.0, 1.0)
      CALL AXIS2(1.0, 6.5, 'VOLTAGE', 7, 1.0, 5.0, 1.0, 0.0, 0.0, 1.0)
      CALL PLOT(0.0, 0.0, 999)
      END
