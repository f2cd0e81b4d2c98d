// The /_api page: one self-contained HTML document (inline style and script) that reads
// /_openapi.json and lists every operation with a form to try it.
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Http/OpenApi.h"

namespace Wendril::Http {
namespace {

// A raw literal keeps quotes and backslashes as typed, so the escapes in the script reach the
// browser unchanged; only its closing PAGE delimiter must not occur inside. The script sets doc
// before it builds any card, because resolve looks up $ref names in doc.components. Its example
// function leaves out readOnly fields and gives null past depth 4, so a schema that refers to
// itself still comes to an end. Texts from the document go in through textContent or setAttribute,
// so markup in a description shows as plain characters.
constexpr std::u16string_view kPage =
    uR"PAGE(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{{title}} · API</title>
<style>
:root{--bg:#fff;--fg:#1d1d1f;--dim:#6b6b70;--line:#e3e3e8;--card:#fafafc;--get:#1f7a3f;--post:#1d5fbf;--put:#9a5b00;--patch:#7a3fb0;--delete:#b3261e}
@media (prefers-color-scheme:dark){:root{--bg:#151517;--fg:#ececf0;--dim:#9a9aa2;--line:#2c2c31;--card:#1c1c20;--get:#5fcf8a;--post:#7fb0ff;--put:#f0b45a;--patch:#c79bff;--delete:#ff8a80}}
*{box-sizing:border-box}body{margin:0;font:15px/1.5 system-ui,sans-serif;background:var(--bg);color:var(--fg)}
header{padding:20px 28px;border-bottom:1px solid var(--line)}header h1{margin:0;font-size:22px}
header .meta{color:var(--dim);font-size:13px}header a{color:inherit;margin-right:12px;font-size:13px}
.layout{display:flex;align-items:flex-start}nav{width:290px;padding:16px;position:sticky;top:0;max-height:100vh;overflow:auto;border-right:1px solid var(--line)}
nav input{width:100%;padding:6px 8px;border:1px solid var(--line);border-radius:6px;background:var(--card);color:inherit}
nav h3{font-size:12px;text-transform:uppercase;color:var(--dim);margin:16px 0 4px}nav a{display:block;color:inherit;text-decoration:none;font-size:13px;padding:2px 0;word-break:break-all}
main{flex:1;padding:16px 28px;min-width:0}h2{font-size:17px;margin:22px 0 8px}
details{border:1px solid var(--line);border-radius:8px;margin:8px 0;background:var(--card)}summary{cursor:pointer;padding:8px 12px;list-style:none}
.body{padding:4px 14px 14px}.method{display:inline-block;min-width:58px;font:600 12px ui-monospace,monospace;text-transform:uppercase}
.get{color:var(--get)}.post{color:var(--post)}.put{color:var(--put)}.patch{color:var(--patch)}.delete{color:var(--delete)}
.path{font-family:ui-monospace,monospace}.gone{text-decoration:line-through}.sum{color:var(--dim);margin-left:8px}
table{border-collapse:collapse;width:100%;margin:6px 0;font-size:13px}td,th{border-bottom:1px solid var(--line);padding:4px 6px;text-align:left;vertical-align:top}
.s2{color:var(--get)}.s3{color:var(--put)}.s4{color:var(--delete)}.s5{color:var(--delete)}
textarea,.try input{width:100%;font:13px ui-monospace,monospace;padding:6px;border:1px solid var(--line);border-radius:6px;background:var(--bg);color:inherit}
button{margin-top:8px;padding:6px 12px;border-radius:6px;border:1px solid var(--line);background:var(--bg);color:inherit;cursor:pointer}
pre{white-space:pre-wrap;background:var(--bg);border:1px solid var(--line);border-radius:6px;padding:8px;font-size:12px}
@media (max-width:760px){.layout{display:block}nav{width:auto;position:static;max-height:none;border-right:0;border-bottom:1px solid var(--line)}main{padding:12px}}
</style>
</head>
<body>
<header><h1 id="title">{{title}}</h1><div class="meta" id="meta"></div>
<a href="/_openapi.json">/_openapi.json</a><a href="/_openapi.yaml">/_openapi.yaml</a></header>
<div class="layout">
<nav><input id="filter" placeholder="Filter routes" autocomplete="off"><div id="toc"></div></nav>
<main id="main"><p>Loading /_openapi.json…</p></main>
</div>
<script>
(function () {
  var main = document.getElementById('main'), toc = document.getElementById('toc');
  function el(tag, attrs, text) {
    var node = document.createElement(tag);
    for (var key in attrs || {}) node.setAttribute(key, attrs[key]);
    if (text !== undefined) node.textContent = text;
    return node;
  }
  var doc;
  function resolve(schema) {
    if (schema && schema.$ref) {
      var name = schema.$ref.split('/').pop();
      return (doc.components && doc.components.schemas && doc.components.schemas[name]) || {};
    }
    return schema || {};
  }
  function typeName(schema) {
    if (!schema) return 'any';
    if (schema.$ref) return schema.$ref.split('/').pop();
    if (schema.type === 'array') return typeName(schema.items) + '[]';
    if (schema.enum) return schema.enum.map(function (v) { return JSON.stringify(v); }).join(' | ');
    var text = schema.type || 'any';
    if (schema.format) text += ' (' + schema.format + ')';
    if (schema.pattern) text += ' matching ' + schema.pattern;
    return text;
  }
  function example(schema, depth) {
    schema = resolve(schema);
    if (depth > 4) return null;
    if (schema.enum) return schema.enum[0];
    if (schema.type === 'object' || schema.properties) {
      var out = {};
      for (var key in schema.properties || {}) {
        if (!schema.properties[key].readOnly) out[key] = example(schema.properties[key], depth + 1);
      }
      return out;
    }
    if (schema.type === 'array') return [example(schema.items, depth + 1)];
    if (schema.type === 'integer') return 1;
    if (schema.type === 'number') return 1.5;
    if (schema.type === 'boolean') return true;
    if (schema.format === 'email') return 'someone@example.com';
    if (schema.format === 'uuid') return '00000000-0000-0000-0000-000000000000';
    if (schema.format === 'date-time') return new Date().toISOString();
    return 'text';
  }
  function table(head, rows) {
    var t = el('table'), tr = el('tr');
    head.forEach(function (h) { tr.appendChild(el('th', {}, h)); });
    t.appendChild(tr);
    rows.forEach(function (row) {
      var r = el('tr');
      row.forEach(function (cell) {
        if (cell instanceof Node) { var td = el('td'); td.appendChild(cell); r.appendChild(td); }
        else r.appendChild(el('td', {}, cell));
      });
      t.appendChild(r);
    });
    return t;
  }
  function card(path, method, op) {
    var details = el('details', {id: op.operationId});
    var summary = el('summary');
    summary.appendChild(el('span', {'class': 'method ' + method}, method));
    summary.appendChild(el('span', {'class': 'path' + (op.deprecated ? ' gone' : '')}, path));
    if (op.summary) summary.appendChild(el('span', {'class': 'sum'}, op.summary));
    if (op.security) summary.appendChild(el('span', {'class': 'sum'}, '🔒 bearer token'));
    details.appendChild(summary);
    var body = el('div', {'class': 'body'});
    if (op.description) body.appendChild(el('p', {}, op.description));
    if (op.deprecated) body.appendChild(el('p', {}, 'Deprecated.'));
    var params = op.parameters || [];
    if (params.length) {
      body.appendChild(el('h4', {}, 'Parameters'));
      body.appendChild(table(['Name', 'In', 'Type', 'About'], params.map(function (p) {
        return [p.name + (p.required ? '' : '?'), p['in'], typeName(p.schema), p.description || ''];
      })));
    }
    var json = null;
    if (op.requestBody) {
      var media = Object.keys(op.requestBody.content || {})[0] || '';
      var schema = ((op.requestBody.content || {})[media] || {}).schema;
      body.appendChild(el('h4', {}, 'Body (' + media + ')' + (op.requestBody.required ? '' : ', optional')));
      if (schema && schema.$ref) {
        var named = resolve(schema);
        body.appendChild(el('p', {}, typeName(schema) + (named.description ? ': ' + named.description : '')));
      }
      var shape = resolve(schema), required = shape.required || [];
      body.appendChild(table(['Field', 'Type', 'About'], Object.keys(shape.properties || {}).map(function (name) {
        var field = shape.properties[name];
        return [name + (required.indexOf(name) >= 0 ? '' : '?'), typeName(field),
                (field.description || '') + (field.readOnly ? ' (read only)' : '')];
      })));
      if (media === 'application/json') json = example(schema, 0);
    }
    body.appendChild(el('h4', {}, 'Answers'));
    body.appendChild(table(['Status', 'About', 'Type'], Object.keys(op.responses || {}).map(function (status) {
      var answer = op.responses[status], media = Object.keys(answer.content || {})[0];
      var type = media ? media + ' ' + typeName(answer.content[media].schema) : '';
      return [el('span', {'class': 's' + status.charAt(0)}, status), answer.description || '', type];
    })));
    if (op['x-middleware']) body.appendChild(el('p', {}, 'Middleware: ' + op['x-middleware'].join(', ')));
    var tryIt = el('div', {'class': 'try'}), inputs = {};
    tryIt.appendChild(el('h4', {}, 'Try it'));
    params.forEach(function (p) {
      tryIt.appendChild(el('label', {}, p.name + ' (' + p['in'] + ')'));
      inputs[p.name] = el('input', {name: p.name});
      tryIt.appendChild(inputs[p.name]);
    });
    var area = null, token = null;
    if (json !== null) { area = el('textarea', {rows: 6}); area.value = JSON.stringify(json, null, 2); tryIt.appendChild(area); }
    if (op.security) {
      tryIt.appendChild(el('label', {}, 'Bearer token'));
      token = el('input', {type: 'password'});
      token.value = sessionStorage.getItem('wd-token') || '';
      tryIt.appendChild(token);
    }
    var send = el('button', {type: 'button'}, 'Send ' + method.toUpperCase()), out = el('pre');
    send.onclick = function () {
      var url = path, query = [];
      params.forEach(function (p) {
        var value = inputs[p.name].value;
        if (p['in'] === 'path') url = url.replace('{' + p.name + '}', encodeURIComponent(value));
        else if (value !== '') query.push(encodeURIComponent(p.name) + '=' + encodeURIComponent(value));
      });
      if (query.length) url += '?' + query.join('&');
      var headers = {}, init = {method: method.toUpperCase(), headers: headers};
      if (area) { headers['Content-Type'] = 'application/json'; init.body = area.value; }
      if (token) { sessionStorage.setItem('wd-token', token.value); if (token.value) headers['Authorization'] = 'Bearer ' + token.value; }
      fetch(url, init).then(function (answer) {
        return answer.text().then(function (text) {
          try { text = JSON.stringify(JSON.parse(text), null, 2); } catch (e) {}
          out.textContent = answer.status + ' ' + answer.statusText + '\n\n' + text;
        });
      }, function (error) { out.textContent = String(error); });
    };
    tryIt.appendChild(send);
    tryIt.appendChild(out);
    body.appendChild(tryIt);
    details.appendChild(body);
    return details;
  }
  fetch('/_openapi.json', {cache: 'no-store'}).then(function (answer) {
    if (!answer.ok) throw new Error(answer.status + ' ' + answer.statusText);
    return answer.json();
  }).then(function (document_) {
    doc = document_;
    var info = doc.info || {};
    document.getElementById('title').textContent = info.title;
    document.title = info.title + ' · API';
    document.getElementById('meta').textContent = 'version ' + info.version + ' · OpenAPI ' + doc.openapi;
    main.textContent = '';
    if (info.description) main.appendChild(el('p', {}, info.description));
    var groups = {}, order = [];
    for (var path in doc.paths || {}) {
      for (var method in doc.paths[path]) {
        var op = doc.paths[path][method], group = (op.tags && op.tags[0]) || 'routes';
        if (!groups[group]) { groups[group] = []; order.push(group); }
        groups[group].push([path, method, op]);
      }
    }
    if (!order.length) { main.appendChild(el('p', {}, 'There are no routes to describe yet.')); return; }
    order.forEach(function (group) {
      main.appendChild(el('h2', {}, group));
      toc.appendChild(el('h3', {}, group));
      groups[group].forEach(function (item) {
        var link = el('a', {href: '#' + item[2].operationId});
        link.appendChild(el('span', {'class': 'method ' + item[1]}, item[1]));
        link.appendChild(document.createTextNode(item[0]));
        link.dataset.text = (item[1] + ' ' + item[0] + ' ' + (item[2].summary || '')).toLowerCase();
        toc.appendChild(link);
        main.appendChild(card(item[0], item[1], item[2]));
      });
    });
    var wanted = decodeURIComponent(location.hash.slice(1));
    var target = wanted && document.getElementById(wanted);
    if (target) { target.open = true; target.scrollIntoView(); }
  }).catch(function (error) {
    main.textContent = 'Could not read /_openapi.json: ' + error;
  });
  document.getElementById('filter').oninput = function () {
    var text = this.value.toLowerCase();
    toc.querySelectorAll('a').forEach(function (a) { a.style.display = a.dataset.text.indexOf(text) >= 0 ? '' : 'none'; });
    main.querySelectorAll('details').forEach(function (d) { d.style.display = d.textContent.toLowerCase().indexOf(text) >= 0 ? '' : 'none'; });
  };
  window.addEventListener('hashchange', function () {
    var target = document.getElementById(decodeURIComponent(location.hash.slice(1)));
    if (target) { target.open = true; target.scrollIntoView(); }
  });
})();
</script>
</body>
</html>
)PAGE";

// Decides whether Page must fall back to its default title. A missing title, an empty one and one
// made up of spaces, tabs and line breaks count the same, so a title of two spaces doesn't leave
// the heading looking empty. A result of false also means that the optional holds text, which is
// what lets Page dereference it without a check of its own.
bool Blank(const std::optional<std::u16string>& text) {
  if (!text) return true;
  // An empty string skips the loop and ends as blank. For a space followed by A, the first pass
  // goes on and the second returns false, so the scan stops at the first character that isn't
  // blank.
  for (char16_t c : *text) {
    // Only these four characters count as blank. Others that look like empty space, such as a
    // no-break space, make the title count as text, and it is then shown as given.
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
  }
  return true;
}

}  // namespace

// Fills the title into a copy of the page and needs nothing else from the application: the routes
// arrive later, when the browser fetches /_openapi.json. The title given here shows until then,
// and stays if the fetch fails, because the script then changes only the main area. On success the
// script puts info.title in its place, in both the heading and the browser's title, so the caller
// has to pass the document's own title if it shouldn't change while the page loads.
std::u16string OpenApiViewer::Page(const std::optional<std::u16string>& title) {
  // The title lands inside the title and h1 elements, so it is escaped for HTML first: the
  // ampersand in Cats & Dogs goes in as an entity and the browser shows it as typed. The script
  // later assigns info.title through textContent, which takes unescaped text, so the escaped form
  // belongs only here and not in the document. Blank has to be asked first, since *title is valid
  // only when there is a value. With the fallback, the browser's title reads API · API.
  std::u16string shown = Blank(title) ? u"API" : Core::Values::HtmlEscape(*title);
  // kPage is a constant view over the literal, so the replacements are made in a string that
  // belongs to this call, and one call's title can't show up in another's page. The single braces
  // of the style rules, the script and its path parameters stay as they are, because the search is
  // for the whole placeholder.
  std::u16string page(kPage);
  // The placeholder stands twice, in the title element and in the h1, so one replacement isn't
  // enough. Its position is looked up afresh on each pass, because a title of another length moves
  // the text behind it: API turns nine characters into three, which brings the second placeholder
  // six places forward.
  for (std::size_t at; (at = page.find(u"{{title}}")) != std::u16string::npos;) {
    // Nine is the length of {{title}}: two braces, five letters, two braces. It has to change
    // together with the placeholder's spelling, or parts of the placeholder stay in the page or
    // the text after it is cut.
    page.replace(at, 9, shown);
  }
  // The finished page relies on the document's shape. An operationId becomes the id of its card
  // and the # target of its link, so the ids must be unique for a link to open the right card. The
  // form puts the typed value, percent-encoded, in place of {id}, so /users/{id} with 7 is sent to
  // /users/7; other parameters go into the query, and empty ones are left out. A bearer token is
  // asked for only where an operation has security, and sessionStorage keeps it for the next load
  // in the same tab.
  return page;
}

}  // namespace Wendril::Http
