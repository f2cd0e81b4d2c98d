# --ansi forces colour into a pipe; coloured output wraps at the width (80).
args: --ansi serve --help
