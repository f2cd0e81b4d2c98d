# A view name @view renders that has no file under the project's views folder, in both forms,
# with the nearest view as its fix, or the views listed (hidden folders left out); a view
# written with a leading slash and its extension is found.
args: check --output json main.wendril main.wd.xml
cwd: view-names
