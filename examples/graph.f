C     A labelled graph with axes, drawn into plot.ps with the
C     pen-plotter calls: SCALE, AXIS, LINE and SYMBOL.
      PROGRAM GRAPH
      INTEGER N, I
      PARAMETER (N = 50)
      REAL T(N + 2), V(N + 2)
      DO 10 I = 1, N
         T(I) = 0.1 * REAL(I - 1)
         V(I) = EXP(-0.5 * T(I)) * COS(3.0 * T(I))
   10 CONTINUE
      CALL PLOTS(0, 0, 0)
      CALL PLOT(1.5, 1.0, -3)
      CALL SCALE(T, 8.0, N, 1)
      CALL SCALE(V, 6.0, N, 1)
      CALL AXIS(0.0, 0.0, 'TIME (S)', -8, 8.0, 0.0, T(N+1), T(N+2))
      CALL AXIS(0.0, 0.0, 'VOLTAGE (V)', 11, 6.0, 90.0, V(N+1), V(N+2))
      CALL LINE(T, V, N, 1, 1, 4)
      CALL SYMBOL(1.0, 6.3, 0.21, 'DAMPED OSCILLATION', 0.0, 18)
      CALL PLOT(0.0, 0.0, 999)
      END
