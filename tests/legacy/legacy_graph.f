C     The legacy pen-plotter calls from a Fortran 77 program: a scaled
C     data line with symbols, two labelled axes, a title and a number,
C     written into plot.ps.  tests/test_legacy_fortran.cpp makes the same
C     calls from C++ and compares the two files.  Built with
C     PLT_USE_MODULE it uses module libplt, which changes nothing drawn.
      PROGRAM LEGACY
#ifdef PLT_USE_MODULE
      USE LIBPLT
#endif
      INTEGER N, I
      PARAMETER (N = 24)
      REAL T(N + 2), V(N + 2)
      DO 10 I = 1, N
         T(I) = 5000.0 * REAL(I - 1)
         V(I) = 0.01 * SIN(0.3 * REAL(I - 1))
   10 CONTINUE
      CALL PLOTS(0, 0, 0)
      CALL FACTOR(0.9)
      CALL PLOT(1.05, 1.05, -3)
      CALL SCALE(T, 7.0, N, 1)
      CALL SCALE(V, 7.0, N, 1)
      CALL LINE(T, V, N, 1, 2, 3)
      CALL AXIS(0.0, 0.0, 'NANOSECONDS', -11, 7.0, 0.0, T(N+1), T(N+2))
      CALL AXIS(0.0, 0.0, 'MILLIVOLTS', 10, 7.0, 90.0, V(N+1), V(N+2))
      CALL SYMBOL(0.5, 0.5, 0.1, 'DX = ', 0.0, 5)
      CALL NUMBER(999.0, 999.0, 0.1, T(N+2), 0.0, 3)
      CALL SYMBOL(1.5, 6.75, 0.2, 'SINE SAMPLE', 0.0, 11)
      CALL PLOT(0.0, 0.0, 999)
      END
