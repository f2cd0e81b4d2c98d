# A piped value is the first argument of the command it is piped into: empty text or a number
# piped where the command needs nonempty text is reported in both forms, as the run refuses it.
args: check .
cwd: piped-text
