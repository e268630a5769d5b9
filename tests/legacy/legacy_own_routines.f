C     A program that brings its own LINE and NUMBER, as hidden-line and
C     contouring packages asked of their users: it links against
C     libPlt.a, and its calls reach its own routines; PLOTS, SYMBOL and
C     PLOT are the library's.
      PROGRAM OWN
      REAL X(4), Y(4)
      DATA X/1.0, 2.0, 0.0, 1.0/, Y/1.0, 2.0, 0.0, 1.0/
      CALL PLOTS(0, 0, 0)
      CALL LINE(X, Y, 2, 1, 0, 0)
      CALL NUMBER(1.0, 1.0, 0.2, 12.5, 0.0, 1)
      CALL SYMBOL(1.0, 3.0, 0.2, 'OK', 0.0, 2)
      CALL PLOT(0.0, 0.0, 999)
      END

      SUBROUTINE LINE(XA, YA, N, INC, LINTYP, INTEQ)
      INTEGER N, INC, LINTYP, INTEQ
      REAL XA(*), YA(*)
      WRITE (*, '(A, 4I2, 2F5.1)') ' OWN LINE', N, INC, LINTYP, INTEQ,
     &   XA(1), YA(2)
      END

      SUBROUTINE NUMBER(X, Y, H, V, A, NDEC)
      REAL X, Y, H, V, A
      INTEGER NDEC
      WRITE (*, '(A, 5F6.2, I2)') ' OWN NUMBER', X, Y, H, V, A, NDEC
      END
