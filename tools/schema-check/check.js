// Validates each NAME.schema.json in a folder with its NAME.good.json samples
// (which must pass) and NAME.bad.json samples (which must fail), under the
// JSON Schema draft 2020-12 dialect. Exits 1 on any surprise.
const fs = require('fs');
const path = require('path');
let Ajv2020, addFormats;
try {
  Ajv2020 = require('ajv/dist/2020');
  addFormats = require('ajv-formats');
} catch (e) {
  console.error('ajv is not installed: run scripts/setup-node');
  process.exit(1);
}
const folder = process.argv[2];
const files = fs.readdirSync(folder).filter((f) => f.endsWith('.schema.json'));
if (files.length === 0) {
  console.error('no schemas in ' + folder);
  process.exit(1);
}
let failed = 0;
for (const file of files) {
  const name = file.slice(0, -'.schema.json'.length);
  const schema = JSON.parse(fs.readFileSync(path.join(folder, file), 'utf8'));
  const ajv = new Ajv2020({strict: false, allErrors: true});
  // Formats (email, uri, date-time, uuid) are checked too.
  addFormats(ajv);
  let validate;
  try {
    validate = ajv.compile(schema);
  } catch (e) {
    console.error(name + ': the schema does not compile: ' + e.message);
    failed++;
    continue;
  }
  for (const [suffix, expected] of [['good', true], ['bad', false]]) {
    const sample = path.join(folder, name + '.' + suffix + '.json');
    if (!fs.existsSync(sample)) continue;
    const ok = validate(JSON.parse(fs.readFileSync(sample, 'utf8')));
    if (ok !== expected) {
      console.error(name + '.' + suffix + ': expected ' + (expected ? 'valid' : 'invalid') +
                    (ok ? '' : ': ' + JSON.stringify(validate.errors)));
      failed++;
    }
  }
}
console.log(files.length + ' schemas checked, ' + failed + ' failures');
process.exit(failed ? 1 : 0);
