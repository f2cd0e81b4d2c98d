// Validates each OpenAPI document given (JSON or YAML files) against the OpenAPI 3.1 schema.
// Exits 1 when any document is invalid.
let Validator;
try {
  ({ Validator } = await import('@seriousme/openapi-schema-validator'));
} catch (e) {
  console.error('the OpenAPI validator is not installed: run scripts/setup-node');
  process.exit(1);
}
const files = process.argv.slice(2);
if (files.length === 0) {
  console.error('no OpenAPI documents given');
  process.exit(1);
}
let failed = 0;
for (const file of files) {
  const validator = new Validator();
  const result = await validator.validate(file);
  if (result.valid && validator.version === '3.1') continue;
  failed++;
  console.error(file + ': not a valid OpenAPI 3.1 document (version ' + validator.version + ')');
  console.error(JSON.stringify(result.errors, null, 2));
}
console.log(files.length - failed + ' passed, ' + failed + ' failed');
process.exit(failed ? 1 : 0);
