// Validates each HTML file given as a whole HTML document with html-validate's "standard"
// rules (what the HTML standard requires, not a house style). Exits 1 when any file has errors.
let HtmlValidate;
try {
  ({ HtmlValidate } = await import('html-validate'));
} catch (e) {
  console.error('the HTML validator is not installed: run scripts/setup-node');
  process.exit(1);
}
const files = process.argv.slice(2);
if (files.length === 0) {
  console.error('no HTML files given');
  process.exit(1);
}
const validator = new HtmlValidate({ extends: ['html-validate:standard'] });
let failed = 0;
for (const file of files) {
  const report = await validator.validateFile(file);
  if (report.valid) continue;
  failed++;
  for (const result of report.results) {
    for (const m of result.messages) {
      console.error(`${file}:${m.line}:${m.column}: ${m.ruleId}: ${m.message}`);
    }
  }
}
console.log(files.length - failed + ' passed, ' + failed + ' failed');
process.exit(failed ? 1 : 0);
