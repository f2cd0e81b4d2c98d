# Live handlers and forms in headless visits: clicks, a form's submit, keys and a labelled
# checkbox on file pages; events delivered to listening blocks (every one, a target, a loop cut
# at 16); a routed block's live request and whole-page answer; plain forms sent as a browser
# sends them; and the live-action commands' limits.
args: check-live.wendril
cwd: ../../web/visits
