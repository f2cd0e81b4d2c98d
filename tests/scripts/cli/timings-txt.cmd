args: --timings=report.txt check
