C     Text as old programs pass it: INTEGER values, Hollerith constants
C     and INTEGER arrays filled with Hollerith data, none of which carries
C     a hidden length.  legacy_character.f draws the same with CHARACTER
C     text; the two plot.ps files must be the same.
      PROGRAM HOLLER
      INTEGER I, L, IT(3)
      DATA L/1HA/
      DATA IT/4HTABL,4HE 1 ,4HXYZ /
      CALL PLOTS(0, 0, 0)
C     Markers by their code, 1 to 5, the pen left on each.
      DO 10 I = 1, 5
         CALL SYMBOL(REAL(I), 1.0, 0.2, I, 0.0, -1)
   10 CONTINUE
C     A line to the sixth marker first (nchar below -1).
      CALL SYMBOL(6.0, 1.5, 0.2, 2, 0.0, -2)
      CALL SYMBOL(1.0, 2.0, 0.2, 4HDDDD, 0.0, 4)
      CALL SYMBOL(1.0, 3.0, 0.2, L, 0.0, 1)
C     nchar 0 draws one character, the first.
      CALL SYMBOL(2.0, 3.0, 0.2, IT, 0.0, 0)
      CALL SYMBOL(1.0, 4.0, 0.2, IT, 0.0, 12)
      CALL AXIS(1.0, 5.0, IT, -7, 5.0, 0.0, 0.0, 1.0)
      CALL AXIS2(1.0, 6.5, 7HVOLTAGE, 7, 1.0, 5.0, 1.0, 0.0, 0.0, 1.0)
      CALL PLOT(0.0, 0.0, 999)
      END
