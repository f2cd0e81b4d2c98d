# The i18n setting names the translation folder and the default locale.
args: run main.wendril
cwd: i18n-settings
