# The options the fuzz runs take: fuzz/run_long.sh, fuzz/run_bounded.sh and
# fuzz/measure_cost.sh source this file, so that what is measured is what
# is run.  fuzz/measure_cost.sh measures a change to them (README, Fuzzing).
#
# While fuzzing, the sanitizer keeps short allocation and free stacks (every
# allocation records one); the stack of a fault itself is whole, and
# fuzz/run_long.sh runs each finding again alone with full ones.  An
# ASAN_OPTIONS of the caller's own is taken as it is.
# (detect_stack_use_after_return is off unless asked for: nothing to save.)
plt_fuzz_asan_options=${ASAN_OPTIONS:-malloc_context_size=4}
# libFuzzer's entropic schedule picks the inputs to mutate by the features
# only few inputs reach.  By default a feature stays rare until 255 runs
# have reached it, and every run looks up each feature it reaches among all
# the rare ones: over a corpus run once (a fork job's seeds, and a fork job
# is short) that bookkeeping took 9.4 of the 10.7 million instructions an
# input.  With rare ending at 2 runs (the 100 rarest features stay rare
# whatever their count) it takes 1.3 million, and fork runs of 180 s on 4
# workers from the seeds reached as many edges and 3 % more features, with
# a third more executions.  Without the schedule (-entropic=0) an input
# costs least, but those runs reached 1 % fewer edges and 2 % fewer features.
plt_fuzz_options=(-entropic_feature_frequency_threshold=2 -timeout=25 -rss_limit_mb=2048)
# The long run's own: inputs of up to 2 KB (some 250 calls), as the 4 KB
# inputs of a grown corpus took twice as long for a few per cent more
# edges; faster inputs are run more often.
plt_fuzz_fork_options=(-max_len=2048 -entropic_scale_per_exec_time=1)
