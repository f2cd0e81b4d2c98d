# A --timings file name without a .json ending stops the command line.
args: --timings=report.txt main.wendril
cwd: timed
