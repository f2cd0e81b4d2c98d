// The tags of a page as the page renderer reads them: a hyphenated tag names a component
// file of the site's components folder, and the live attributes the renderer refuses where
// they stand (a live-action without its handler, a retired name, autogrow off a textarea,
// onLoad on a script component) are reported before the page is drawn.
#include <algorithm>
#include <exception>

#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Markup/LiveAttributes.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/TemplateContract.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// Tells script components from other component files by suffix, ignoring case;
// CheckPageTagAttribute refuses a load callback on the former.
bool IsScriptFile(std::u16string_view path) {
  return TextCase::EndsWithIgnoringCase(path, u".wendril") ||
         TextCase::EndsWithIgnoringCase(path, u".wd.xml");
}

}  // namespace

// Returns the component file a tag stands for, adding a link to it. The link is made before
// reports_ is tested, so it appears even when diagnostics are off. Without a file the result is
// empty, whether or not a warning was given.
std::optional<std::u16string> Analyzer::CheckComponent(const MarkupElement& element) {
  std::optional<std::u16string> file = ComponentFileOf(element);
  if (file) {
    analysis_->Links.push_back(DocumentLink{element.NameSpan, *file, u"component"});
    return file;
  }
  // A tag without a hyphen is taken for an ordinary element, so finding no component file for it
  // is no cause for a warning.
  if (!reports_ || !PageContext() || element.Name.find(u'-') == std::u16string::npos) {
    return std::nullopt;
  }
  const std::optional<std::pair<std::u16string, std::u16string>> folder = ComponentsFolder();
  if (!folder) return std::nullopt;
  std::vector<std::u16string> tags;
  try {
    // The second part of the pair is the folder to list, the first the form shown in the message.
    for (const std::u16string& path : files_.System().ListFiles(folder->second)) {
      std::u16string tag = ComponentScript::Tag(path);
      // When Tag gives back the bare file name unchanged, the file is not offered as a component.
      // Two files that yield the same tag are offered once.
      if (tag != path.substr(path.find_last_of(u"/\\") + 1) &&
          std::find(tags.begin(), tags.end(), tag) == tags.end()) {
        tags.push_back(std::move(tag));
      }
    }
  } catch (const std::exception&) {
    // A folder that can't be listed offers no tag to suggest.
    tags.clear();
  }
  std::u16string message = u"No component named <" + element.Name + u"> in " + folder->first + u".";
  std::vector<QuickFix> fixes;
  if (std::optional<std::u16string> closest = Spelling::Closest(element.Name, tags)) {
    message += u" Did you mean <" + *closest + u">?";
    fixes.push_back(RenameElementFix(element, *closest, false));
  }
  Report(element.NameSpan, DiagnosticSeverity::Warning, u"WD3001", Wording::Prose(message),
         std::move(fixes));
  return std::nullopt;
}

// The result isn't a sign of whether something was reported: onLoad, retired names and autogrow
// return true after their report, while live-action without a handler and drop-files report and
// return false.
bool Analyzer::CheckPageTagAttribute(const MarkupElement& element, const MarkupAttribute& attribute,
                                     const std::optional<std::u16string>& component) {
  if (!PageContext()) return false;
  const std::u16string& name = attribute.Name;
  if (component) {
    // On a component only a load callback on a script file is refused. Its other attributes return
    // here and skip the checks for plain tags below.
    if (!TemplateContract::IsLoadCallback(name) || !IsScriptFile(*component)) return false;
    Report(attribute.NameSpan, DiagnosticSeverity::Error, u"WD3006",
           Wording::Prose(u"onLoad is available on components with companion load functions."));
    return true;
  }
  // A live-action that has its handler fails this test and goes on to the retired names like other
  // attributes.
  if (TextCase::EqualsIgnoringCase(name, u"live-action") && !element.GetAttribute(u"on-action")) {
    Report(attribute.NameSpan, DiagnosticSeverity::Error, u"WD3005",
           Wording::Prose(u"A live-action name needs an on-action handler."));
  } else if (std::optional<std::u16string_view> advice = LiveAttributes::RetiredAdvice(name)) {
    Report(attribute.NameSpan, DiagnosticSeverity::Error, u"WD3004",
           Wording::Prose(std::u16string(*advice)));
    return true;
  } else if (name == u"autogrow" && !TextCase::EqualsIgnoringCase(element.Name, u"textarea")) {
    Report(attribute.NameSpan, DiagnosticSeverity::Error, u"WD1004",
           Wording::Prose(u"Use @autogrow() on a textarea."));
    return true;
  } else if (name == u"drop-files" && attribute.Value) {
    const std::u16string target(TextBits::Trim(attribute.Value->Value()));
    // A target containing a brace is not a plain name, so it can't be compared with the names
    // written on inputs.
    if (!target.empty() && target.find(u'{') == std::u16string::npos &&
        !HasUploadInput(element, target)) {
      // The page draws; the dropped files only have nowhere to go.
      Report(TrimmedSpan(*attribute.Value), DiagnosticSeverity::Warning, u"WD3006",
             Wording::Prose(u"@drop-files('" + target + u"') needs a file input named " + target +
                            u" with live-upload inside this element."));
    }
  }
  return false;
}

// Looks inside the element for an input that carries live-upload and exactly this name. Case
// matters for the name but not for the tag: a target of photos isn't met by an input named Photos.
bool Analyzer::HasUploadInput(const MarkupElement& element, std::u16string_view name) {
  for (const MarkupElement* inner : ComponentScript::Within(element)) {
    // The element itself is passed over, since the input has to be inside it.
    if (inner == &element || !TextCase::EqualsIgnoringCase(inner->Name, u"input") ||
        !inner->GetAttribute(u"live-upload")) {
      continue;
    }
    const std::u16string_view* written = inner->GetAttributeValue(u"name");
    if (written && *written == name) return true;
  }
  return false;
}

}  // namespace Wendril::Language
