# A run whose memory is capped below what the script grows to.
args: grow.wendril
cwd: memory-folder
memory: 512
