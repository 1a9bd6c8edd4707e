// Deleting a TinyXML subtree without recursion.
//
// Owns nothing. Relies on TiXmlNode::RemoveChild unlinking and deleting one child in constant
// time. TinyXML's own Clear() and node destructors delete children recursively, one stack frame
// per level of nesting, so a document nested tens of thousands of levels deep overflows the stack
// when it is cleared or destroyed; releasing its tree with this first makes both cheap.
#pragma once

class TiXmlNode;

namespace Quillet {

// Deletes every descendant of `node`, deepest first, leaving `node` itself (its value, its
// attributes, its place in its own parent) untouched and childless. A null node does nothing.
void ReleaseTreeIteratively(TiXmlNode* node);

}  // namespace Quillet
