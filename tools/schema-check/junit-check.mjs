// Reads a JUnit XML report with a JUnit report parser and prints what a CI server would take
// from it, one JSON line: each suite's counts and each case's name, outcome and message.
let parse;
try {
  ({ parse } = await import('junit2json'));
} catch (e) {
  console.error('the JUnit report reader is not installed: run scripts/setup-node');
  process.exit(1);
}
import { readFileSync } from 'node:fs';
const report = await parse(readFileSync(process.argv[2], 'utf8'));
const outcome = (c) =>
  c.skipped ? 'skipped' : c.failure ? 'failure' : c.error ? 'error' : 'passed';
const problem = (c) => (c.failure || c.error || c.skipped || [])[0] || {};
const summary = {
  name: report.name,
  tests: report.tests,
  failures: report.failures,
  errors: report.errors,
  skipped: report.skipped,
  suites: (report.testsuite || []).map((s) => ({
    name: s.name,
    tests: s.tests,
    failures: s.failures,
    errors: s.errors,
    skipped: s.skipped,
    cases: (s.testcase || []).map((c) => ({
      name: c.name,
      classname: c.classname,
      outcome: outcome(c),
      message: problem(c).message ?? null,
      type: problem(c).type ?? null,
      out: c['system-out'] ? c['system-out'].join('') : null,
    })),
  })),
};
console.log(JSON.stringify(summary, null, 1));
