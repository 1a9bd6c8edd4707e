// Bottom-up deletion of a TinyXML subtree (see xml_tree_release.h).
#include "xml_object/xml_tree_release.h"

#include <tinyxml.h>

namespace Quillet {

void ReleaseTreeIteratively(TiXmlNode* node) {
  if (!node) return;
  TiXmlNode* current = node;
  for (;;) {
    // Go down to a leaf through last children, delete it, and look again from its parent:
    // every node deleted here has no children left, so its destructor does not recurse.
    if (TiXmlNode* last = current->LastChild()) {
      current = last;
      continue;
    }
    if (current == node) return;
    TiXmlNode* parent = current->Parent();
    parent->RemoveChild(current);
    current = parent;
  }
}

}  // namespace Quillet
