#pragma once
// Plain stored properties of the catalogue records: `name()` / `setName(v)` over a member with
// a zero or empty default.
#define MNT_PROPERTY(Type, getter, Setter)                     \
public:                                                        \
    const Type& getter() const { return m_##getter; }          \
    void set##Setter(Type value) { m_##getter = std::move(value); } \
                                                               \
private:                                                       \
    Type m_##getter {};

#define MNT_PROPERTY_DEFAULT(Type, getter, Setter, initial)    \
public:                                                        \
    const Type& getter() const { return m_##getter; }          \
    void set##Setter(Type value) { m_##getter = std::move(value); } \
                                                               \
private:                                                       \
    Type m_##getter { initial };
