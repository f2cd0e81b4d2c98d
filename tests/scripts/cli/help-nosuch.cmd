args: help nosuch
