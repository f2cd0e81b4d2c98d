// The @name mentions of a document's doc comments as references to what they name, so that
// going to a definition, finding references and renaming see them too.
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Markup/DocComment.h"
#include "Wendril.Syntax/Text/SourceText.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

void Analyzer::LinkDocMentions() {
  Analysis::Scope* root = analysis_->RootScope;
  if (!root) return;
  for (const DocMention& mention : DocComment::MentionsIn(source_->Text(), !IsCode())) {
    Symbol* found = root->Innermost(mention.Start)->Lookup(mention.Name, mention.Start, true);
    if (!found) continue;
    const SymbolKind kind = found->Kind;
    if (kind != SymbolKind::Constant && kind != SymbolKind::Function &&
        kind != SymbolKind::Import) {
      continue;
    }
    const TextSpan at(mention.Start, static_cast<int32_t>(mention.Name.size()));
    if (!mention.Member) {
      analysis_->AddReference({found, false, false, false, at, true});
      continue;
    }
    if (kind != SymbolKind::Import) continue;
    Symbol* const* member = found->Members.Find(*mention.Member);
    if (!member || !*member) continue;
    analysis_->AddReference({found, false, false, false, at, true});
    analysis_->AddReference(
        {*member, false, false, false,
         TextSpan(mention.MemberStart, static_cast<int32_t>(mention.Member->size())), true});
  }
}

}  // namespace Wendril::Language
