// The attributes of the EMBED element that created an instance, kept in a
// search tree by lower-cased name; values come back exactly as given.
#pragma once

#include "npapi/npapi.h"
#include "pluginbase.h"

// Lower-cases the ASCII letters A-Z of a text in place; every other byte stays.
void LowerCaseAscii(char* text);

class CEmbedParamNode {
public:
    PLUGIN_ALLOCATION
    // Takes ownership of both texts (browser-allocated blocks).
    CEmbedParamNode(char* name, char* value);
    virtual ~CEmbedParamNode();

    // Adds a node below this one; a node whose name is already stored is
    // deleted, so the first occurrence of a name wins.
    void Insert(CEmbedParamNode* node);
    // The node holding a lower-cased name, or null.
    CEmbedParamNode* Find(const char* name);
    const char* GetName() const { return m_pszName; }
    const char* GetValue() const { return m_pszValue; }

private:
    char* m_pszName;
    char* m_pszValue;
    CEmbedParamNode* m_pLeft;
    CEmbedParamNode* m_pRight;
};

class CEmbedParams {
public:
    PLUGIN_ALLOCATION
    CEmbedParams(int16 argc, char* argn[], char* argv[]);
    virtual ~CEmbedParams();

    // The stored value, or the empty text; never null.
    const char* GetString(const char* name);
    // The decimal value of the stored text, or the default when not stored.
    int32 GetInt(const char* name, int32 defaultValue);
    // Whether the stored text is exactly "true", or the default when not stored.
    NPBool GetBool(const char* name, NPBool defaultValue);

private:
    CEmbedParamNode* Lookup(const char* name);

    CEmbedParamNode* m_pRoot;  // null only when not even the empty node could be allocated
    char m_szEmpty[1];
};
