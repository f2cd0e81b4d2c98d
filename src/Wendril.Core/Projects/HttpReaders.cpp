// The reader of the `http` section into HttpSettings.
#include "Wendril.Core/Projects/ProjectJson.h"
#include "Wendril.Core/Projects/SettingsSections.h"

namespace Wendril::Core {

// Reads the web settings of a project into config.Http, one helper for each larger subsection and
// the short keys handled in ReadHttp itself. Members are taken in file order and written as they
// are met, so checks that involve two settings wait until the whole subsection has been read. Most
// problems become warnings and leave the earlier value standing; the one combination of CORS
// settings that can't be accepted is added to config.Errors instead.
const std::vector<std::u16string>& HttpSettings::DefaultRouteFiles() {
  static const std::vector<std::u16string> stems{u"routes", u"api", u"routes/web", u"routes/api"};
  return stems;
}

namespace {

// Entries are gathered in a local list that replaces http.Routes at the end, so routes set earlier
// are not kept beside the new ones. A value that isn't an array returns early and leaves the old
// list; an empty array empties it. A bad entry is dropped alone: from ["web.wendril", { "prefix":
// "/api" }] only the first is kept.
void ReadRoutes(const JsonValue& value, HttpSettings& http, ProjectConfig& config) {
  if (!value.IsArray()) {
    config.Warnings.emplace_back(
        u"http.routes should be a list of route files, e.g. [\"routes.wendril\", { \"file\": "
        u"\"api.wendril\", \"prefix\": \"/api\", \"api\": true }].");
    return;
  }
  std::vector<RouteFileSetting> routes;
  for (const JsonValue& entry : value.GetArray()) {
    if (entry.IsString()) {
      // The short form of an entry: no prefix, and not an API file.
      routes.push_back(RouteFileSetting{std::u16string(JsonText(entry)), u"", false});
      continue;
    }
    if (!entry.IsObject()) {
      config.Warnings.emplace_back(
          u"http.routes: each entry is a file name or { \"file\", \"prefix\", \"api\" }.");
      continue;
    }
    RouteFileSetting route;
    for (auto it = entry.MemberBegin(); it != entry.MemberEnd(); ++it) {
      std::u16string_view key = JsonText(it->name);
      if (key == u"file") {
        if (it->value.IsString()) {
          route.File = std::u16string(JsonText(it->value));
        } else {
          config.Warnings.emplace_back(u"http.routes[].file should be a string.");
          // Matters when the key is given twice: { "file": "a.wendril", "file": 5 } must not keep
          // the first name. The entry is then dropped below for having no file.
          route.File.reset();
        }
      } else if (key == u"prefix") {
        if (it->value.IsString()) {
          route.Prefix = std::u16string(JsonText(it->value));
        } else {
          config.Warnings.emplace_back(u"http.routes[].prefix should be a string.");
          route.Prefix.clear();
        }
      } else if (key == u"api") {
        // A refused value counts as false, so the entry itself is still kept.
        route.Api = ProjectConfig::Bool(JsonElement{it->value}, u"http.routes[].api", config)
                        .value_or(false);
      } else {
        config.Warnings.push_back(SettingsSections::Get(u"http.routes[]").Unknown(key));
      }
    }
    // Checked after all members are read, since "file" may stand anywhere in the entry.
    if (!route.File || ProjectText::IsBlank(*route.File)) {
      config.Warnings.emplace_back(u"http.routes: an entry has no \"file\".");
      continue;
    }
    routes.push_back(std::move(route));
  }
  http.Routes = std::move(routes);
}

// Replaces the target only when Strings gives a list, so a refused value leaves the target as it
// was. The example and noun go to Strings along with the setting's name.
void ReadList(const JsonValue& value, std::u16string_view name, std::u16string_view example,
              std::u16string_view noun, std::vector<std::u16string>& target,
              ProjectConfig& config) {
  if (auto list = ProjectConfig::Strings(JsonElement{value}, name, example, noun, config)) {
    target = *list;
  }
}

void ReadCors(const JsonValue& value, HttpSettings& http, ProjectConfig& config) {
  if (!ProjectConfig::Object(JsonElement{value}, u"http.cors", config)) return;
  for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
    std::u16string_view key = JsonText(it->name);
    if (key == u"origins") {
      ReadList(it->value, u"http.cors.origins", u"[\"https://app.example.com\"]", u"origins",
               http.CorsOrigins, config);
    } else if (key == u"methods") {
      ReadList(it->value, u"http.cors.methods", u"[\"GET\", \"POST\"]", u"HTTP methods",
               http.CorsMethods, config);
    } else if (key == u"headers") {
      ReadList(it->value, u"http.cors.headers", u"[\"Content-Type\", \"Authorization\"]",
               u"request header names", http.CorsHeaders, config);
    } else if (key == u"credentials") {
      if (auto flag =
              ProjectConfig::Bool(JsonElement{it->value}, u"http.cors.credentials", config)) {
        http.CorsCredentials = *flag;
      }
    } else {
      config.Warnings.push_back(SettingsSections::Get(u"http.cors").Unknown(key));
    }
  }
  // Done after the loop because credentials and origins may come in either order. It looks at the
  // resulting settings, so a value already in http counts as well. Only an origin that is exactly
  // "*" matches; { "credentials": true, "origins": ["*"] } gives the error, and either one alone
  // does not.
  bool any_origin = false;
  for (const std::u16string& origin : http.CorsOrigins) any_origin = any_origin || origin == u"*";
  if (http.CorsCredentials && any_origin) {
    config.Errors.emplace_back(
        u"http.cors.credentials is true while http.cors.origins allows every site (\"*\"), so any "
        u"website could make requests as the person signed in. List the sites that may, such as "
        u"\"origins\": [\"https://app.example.com\"].");
  }
}

// The keys are independent: a refused limit doesn't keep seconds or store from being applied.
void ReadThrottle(const JsonValue& value, HttpSettings& http, ProjectConfig& config) {
  if (!ProjectConfig::Object(JsonElement{value}, u"http.throttle", config)) return;
  for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
    std::u16string_view key = JsonText(it->name);
    const JsonValue& v = it->value;
    if (key == u"limit") {
      // The lower bound refuses 0, and the upper one keeps the cast to int32_t in range.
      if (auto n = WholeNumber(v, 1, INT32_MAX)) {
        http.ThrottleLimit = static_cast<int32_t>(*n);
      } else {
        config.Warnings.emplace_back(u"http.throttle.limit should be a whole number above 0.");
      }
    } else if (key == u"seconds") {
      // Unlike the limit this may be a fraction, so 0.5 is accepted; 0 and negative numbers are
      // not.
      if (v.IsNumber() && v.GetDouble() > 0) {
        http.ThrottleSeconds = v.GetDouble();
      } else {
        config.Warnings.emplace_back(u"http.throttle.seconds should be a number above 0.");
      }
    } else if (key == u"store") {
      // Other types become empty text, which falls through to the warning. The comparison is
      // exact, without trimming or folding case, so "File" is refused.
      std::u16string_view store = v.IsString() ? JsonText(v) : u"";
      if (store == u"memory" || store == u"file" || store == u"database") {
        http.ThrottleStore = std::u16string(store);
      } else {
        config.Warnings.emplace_back(u"http.throttle.store should be memory, file or database.");
      }
    } else {
      config.Warnings.push_back(SettingsSections::Get(u"http.throttle").Unknown(key));
    }
  }
}

// Accepts visible ASCII only, codes 33 to 126. That leaves out the space (32), DEL (127) and
// everything beyond ASCII. The colon is refused because it ends the name in a header line.
// "X-Frame-Options" passes, while "X Frame" fails at its space.
bool IsHeaderName(std::u16string_view name) {
  if (name.empty()) return false;
  for (char16_t c : name) {
    if (c < 33 || c > 126 || c == u':') return false;
  }
  return true;
}

// Covers the C0 controls, DEL and the C1 range up to 0x9F. Carriage return and line feed matter
// most, since in a header value they would end the line and start another header. Tab (0x09)
// counts too. Empty text has none, so an empty value is allowed.
bool HasControl(std::u16string_view text) {
  for (char16_t c : text) {
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

void ReadHeaders(const JsonValue& value, HttpSettings& http, ProjectConfig& config) {
  // All or nothing: the first loop only checks, and stops at the first bad member. With one good
  // header and one bad, neither is stored. Writing during the check would leave half of the object
  // applied after the warning.
  bool ok = value.IsObject();
  if (ok) {
    for (auto it = value.MemberBegin(); ok && it != value.MemberEnd(); ++it) {
      ok = it->value.IsString() && IsHeaderName(JsonText(it->name)) &&
           !HasControl(JsonText(it->value));
    }
  }
  if (!ok) {
    config.Warnings.emplace_back(
        u"http.headers should map header names to text, such as { \"X-Frame-Options\": \"DENY\" "
        u"}.");
    return;
  }
  for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
    // Added to the headers already there, which are not cleared first.
    http.Headers.Set(JsonText(it->name), std::u16string(JsonText(it->value)));
  }
}

void ReadProxy(const JsonValue& value, HttpSettings& http, ProjectConfig& config) {
  if (!value.IsObject()) {
    config.Warnings.emplace_back(
        u"http.proxy should be an object: { \"secret_env\": \"PROXY_SECRET\" }.");
    return;
  }
  for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    // An empty string is treated like a wrong type, so neither setting can be blanked from the
    // project file. Such a value gets the same message as an unknown key, which is why that
    // message names both settings and says they are text.
    bool text = it->value.IsString() && it->value.GetStringLength() > 0;
    if (key == u"secret_env" && text) {
      http.ProxySecretEnv = std::u16string(JsonText(it->value));
    } else if (key == u"header" && text) {
      http.ProxyHeader = std::u16string(JsonText(it->value));
    } else {
      config.Warnings.push_back(u"http.proxy." + key +
                                u" isn't a setting. The settings are secret_env and header, both "
                                u"text.");
    }
  }
}

void ReadOutbound(const JsonValue& value, HttpSettings& http, ProjectConfig& config) {
  if (!ProjectConfig::Object(JsonElement{value}, u"http.outbound", config)) return;
  for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
    std::u16string_view key = JsonText(it->name);
    if (key == u"allow") {
      ReadList(it->value, u"http.outbound.allow", u"[\"billing.internal\"]", u"host names",
               http.OutboundAllow, config);
    } else {
      config.Warnings.push_back(SettingsSections::Get(u"http.outbound").Unknown(key));
    }
  }
}

}  // namespace

// Each key is handled alone, so a refused value never stops the keys after it. Inside the loop,
// continue moves on to the next key of the section, not out of it.
void ProjectConfig::ReadHttp(const JsonElement& element, ProjectConfig& config) {
  if (!Object(element, u"http", config)) return;
  HttpSettings& http = config.Http;
  for (auto it = element.V.MemberBegin(); it != element.V.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    const JsonValue& value = it->value;
    JsonElement v{value};
    if (key == u"routes") {
      ReadRoutes(value, http, config);
    } else if (key == u"middleware") {
      ReadList(value, u"http.middleware", u"[\"log\", \"throttle:30\"]", u"middleware names",
               http.Middleware, config);
    } else if (key == u"groups") {
      if (!Object(v, u"http.groups", config)) continue;
      for (auto group = value.MemberBegin(); group != value.MemberEnd(); ++group) {
        std::u16string name(JsonText(group->name));
        // Each group is read by itself: a refused list skips that group and the others are still
        // stored.
        if (auto list = Strings(JsonElement{group->value}, u"http.groups." + name,
                                u"[\"auth\", \"csrf\"]", u"middleware names", config)) {
          http.Groups.Set(name, *list);
        }
      }
    } else if (key == u"views") {
      // Records that the key was present, before its value is looked at, so it is true even when
      // String refuses the value.
      config.HttpViewsSet = true;
      if (auto views = String(v, u"http.views", config)) http.Views = *views;
    } else if (key == u"api_prefix") {
      if (auto prefix = String(v, u"http.api_prefix", config)) http.ApiPrefix = *prefix;
    } else if (key == u"write_files") {
      if (auto flag = Bool(v, u"http.write_files", config)) http.WriteFiles = *flag;
    } else if (key == u"cors") {
      ReadCors(value, http, config);
    } else if (key == u"auth") {
      if (!Object(v, u"http.auth", config)) continue;
      for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
        ReadAuth(JsonText(member->name), JsonElement{member->value}, http, config);
      }
      // Runs once after all members, so the passkey settings are checked together whatever their
      // order in the file. It sits inside this branch, so without an auth object it isn't run from
      // here.
      CheckPasskeySettings(http.Auth, config);
    } else if (key == u"throttle") {
      ReadThrottle(value, http, config);
    } else if (key == u"upload_limit") {
      // Tests whether there is a value, not whether it is nonzero, so a size of 0 from Bytes would
      // be stored and not reported.
      if (auto bytes = Bytes(v)) {
        http.UploadLimit = *bytes;
      } else {
        config.Warnings.emplace_back(
            u"http.upload_limit should be a number of bytes, or text such as \"8MB\" or "
            u"\"500KB\".");
      }
    } else if (key == u"body_limit") {
      if (auto bytes = Bytes(v)) {
        http.BodyLimit = *bytes;
      } else {
        config.Warnings.emplace_back(
            u"http.body_limit should be a number of bytes, or text such as \"1MB\" or "
            u"\"500KB\".");
      }
    } else if (key == u"headers") {
      ReadHeaders(value, http, config);
    } else if (key == u"proxy") {
      ReadProxy(value, http, config);
    } else if (key == u"openapi") {
      ReadOpenApi(v, http.OpenApi, config);
    } else if (key == u"timeout") {
      // Only false clears the limit; true falls through to the warning. Zero is refused as well,
      // so "no limit" has a single spelling. The top value is included: 86400 (24 hours) is
      // accepted and 86401 is not.
      if (value.IsFalse()) {
        http.Timeout.reset();
      } else if (value.IsNumber() && value.GetDouble() > 0 && value.GetDouble() <= 86400) {
        http.Timeout = value.GetDouble();
      } else {
        config.Warnings.emplace_back(
            u"http.timeout should be a number of seconds from 1 to 86400 (such as 120), or false "
            u"for no limit.");
      }
    } else if (key == u"outbound") {
      ReadOutbound(value, http, config);
    } else {
      config.Warnings.push_back(SettingsSections::Get(u"http").Unknown(key));
    }
  }
}

}  // namespace Wendril::Core
