#include "embedparams.h"

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <new>

#include "browserfuncs.h"

namespace {

// A browser-allocated copy of a text, or null.
char* CopyText(const char* text) {
    size_t len = std::strlen(text);
    if (len >= UINT32_MAX) return nullptr;
    char* copy = static_cast<char*>(NPN_MemAlloc(uint32(len + 1)));
    if (copy) std::memcpy(copy, text, len + 1);
    return copy;
}

// A node for one attribute, or null when the texts or the node cannot be
// allocated; nothing is left behind then.
CEmbedParamNode* MakeNode(const char* name, const char* value) {
    char* nameCopy = CopyText(name);
    char* valueCopy = nameCopy ? CopyText(value) : nullptr;
    if (!valueCopy) {
        if (nameCopy) NPN_MemFree(nameCopy);
        return nullptr;
    }
    LowerCaseAscii(nameCopy);
    CEmbedParamNode* node = new CEmbedParamNode(nameCopy, valueCopy);
    if (!node) {
        NPN_MemFree(nameCopy);
        NPN_MemFree(valueCopy);
    }
    return node;
}

// Inserts nodes[lo, hi) below root, middle first, so the tree is as shallow as it can be.
void InsertMiddleFirst(CEmbedParamNode* root, CEmbedParamNode** nodes, size_t lo, size_t hi) {
    if (lo >= hi) return;
    const size_t mid = lo + (hi - lo) / 2;
    if (nodes[mid] != root) root->Insert(nodes[mid]);
    InsertMiddleFirst(root, nodes, lo, mid);
    InsertMiddleFirst(root, nodes, mid + 1, hi);
}

}  // namespace

void LowerCaseAscii(char* text) {
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z') *text = char(*text + 32);
}

// ---- node ----

CEmbedParamNode::CEmbedParamNode(char* name, char* value)
    : m_pszName(name), m_pszValue(value), m_pLeft(nullptr), m_pRight(nullptr) {}

CEmbedParamNode::~CEmbedParamNode() {
    delete m_pLeft;
    delete m_pRight;
    NPN_MemFree(m_pszName);
    NPN_MemFree(m_pszValue);
}

void CEmbedParamNode::Insert(CEmbedParamNode* node) {
    for (CEmbedParamNode* at = this;;) {
        int order = std::strcmp(node->m_pszName, at->m_pszName);
        if (order == 0) {
            delete node;
            return;
        }
        CEmbedParamNode*& below = order < 0 ? at->m_pLeft : at->m_pRight;
        if (!below) {
            below = node;
            return;
        }
        at = below;
    }
}

CEmbedParamNode* CEmbedParamNode::Find(const char* name) {
    CEmbedParamNode* at = this;
    while (at) {
        int order = std::strcmp(name, at->m_pszName);
        if (order == 0) return at;
        at = order < 0 ? at->m_pLeft : at->m_pRight;
    }
    return nullptr;
}

// ---- list ----

CEmbedParams::CEmbedParams(int16 argc, char* argn[], char* argv[]) : m_pRoot(nullptr) {
    // Names inserted in the page's order would make a chain as deep as the page is long when
    // they come sorted, and building it would take time quadratic in their number. So the
    // nodes are made in the page's order, the first of each name kept, and the tree built
    // from the middle of the sorted names outwards.
    const int count = argn && argv && argc > 0 ? argc : 0;
    CEmbedParamNode** nodes = count > 0 ? new (std::nothrow) CEmbedParamNode*[count] : nullptr;
    size_t made = 0;
    for (int i = 0; i < count; ++i) {
        // An attribute without a name cannot be asked for; one without a
        // value is stored with the empty text.
        if (!argn[i]) continue;
        CEmbedParamNode* node = MakeNode(argn[i], argv[i] ? argv[i] : "");
        if (!node) continue;  // out of memory: keep what is stored and try the next
        if (nodes) {
            nodes[made++] = node;
        } else if (m_pRoot) {
            m_pRoot->Insert(node);  // no room to sort: the page's order it is
        } else {
            m_pRoot = node;
        }
    }
    if (nodes) {
        auto lower = [](const CEmbedParamNode* a, const CEmbedParamNode* b) {
            return std::strcmp(a->GetName(), b->GetName()) < 0;
        };
        std::stable_sort(nodes, nodes + made, lower);
        size_t kept = 0;
        for (size_t i = 0; i < made; ++i) {
            if (kept > 0 && std::strcmp(nodes[kept - 1]->GetName(), nodes[i]->GetName()) == 0) {
                delete nodes[i];  // a later spelling of a stored name
            } else {
                nodes[kept++] = nodes[i];
            }
        }
        if (kept > 0) {
            m_pRoot = nodes[kept / 2];
            InsertMiddleFirst(m_pRoot, nodes, 0, kept);
        }
        delete[] nodes;
    }
    if (!m_pRoot) m_pRoot = MakeNode("", "");
    m_szEmpty[0] = 0;
}

CEmbedParams::~CEmbedParams() { delete m_pRoot; }

CEmbedParamNode* CEmbedParams::Lookup(const char* name) {
    if (!m_pRoot || !name) return nullptr;
    char work[256];
    size_t len = std::strlen(name);
    if (len < sizeof work) {
        std::memcpy(work, name, len + 1);
        LowerCaseAscii(work);
        return m_pRoot->Find(work);
    }
    // Longer names than the work buffer holds get a copy of their own.
    char* copy = CopyText(name);
    if (!copy) return nullptr;
    LowerCaseAscii(copy);
    CEmbedParamNode* node = m_pRoot->Find(copy);
    NPN_MemFree(copy);
    return node;
}

const char* CEmbedParams::GetString(const char* name) {
    CEmbedParamNode* node = Lookup(name);
    return node ? node->GetValue() : m_szEmpty;
}

int32 CEmbedParams::GetInt(const char* name, int32 defaultValue) {
    CEmbedParamNode* node = Lookup(name);
    if (!node) return defaultValue;
    // Values past the 32-bit range stop at its ends.
    long value = std::strtol(node->GetValue(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32(value);
}

NPBool CEmbedParams::GetBool(const char* name, NPBool defaultValue) {
    CEmbedParamNode* node = Lookup(name);
    if (!node) return defaultValue;
    return std::strcmp(node->GetValue(), "true") == 0;
}
