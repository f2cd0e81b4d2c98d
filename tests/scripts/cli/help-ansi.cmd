# The top-level help in colour: terms green, group titles yellow, descriptions wrapped at 80.
args: --ansi --help
