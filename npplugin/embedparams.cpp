#include "embedparams.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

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
    for (int16 i = 0; argn && argv && i < argc; ++i) {
        // An attribute without a name cannot be asked for; one without a
        // value is stored with the empty text.
        if (!argn[i]) continue;
        CEmbedParamNode* node = MakeNode(argn[i], argv[i] ? argv[i] : "");
        if (!node) continue;  // out of memory: keep what is stored and try the next
        if (m_pRoot)
            m_pRoot->Insert(node);
        else
            m_pRoot = node;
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
