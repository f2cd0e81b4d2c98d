# A field the request doesn't have, near one it has, in both forms, with its range and fix: a
# field the file sets, one read with ?? and one near no field are left alone.
args: check --output json .
cwd: request-fields
