# Outside a project: scripts anywhere but under _templates; pages only in sites.
args: check .
cwd: loose
