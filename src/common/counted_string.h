// A counted string: one length byte followed by N character bytes of the PC
// code page (CP437). Every text field of the board's files has this form.
//
// Assignment cuts a longer text to the capacity; nothing is rejected for
// length. As with the board's other programs, an assignment copies only the
// counted characters: the bytes after them keep whatever they held, which is
// why a record rewritten in place can carry an older entry's bytes there.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

template <std::size_t N> struct CountedString {
    static_assert(N >= 1 && N <= 255, "a counted string holds 1 to 255 characters");
    static constexpr std::size_t capacity = N;

    std::uint8_t length = 0;
    std::array<std::uint8_t, N> chars{};

    constexpr CountedString() = default;
    constexpr CountedString(const CountedString&) = default;
    constexpr CountedString(std::string_view text) { Assign(text); }
    constexpr CountedString(const char* text) { Assign(std::string_view(text)); }
    template <std::size_t M> constexpr CountedString(const CountedString<M>& other) {
        Assign(other.view());
    }

    constexpr CountedString& operator=(const CountedString& other) {
        Assign(other.view());
        return *this;
    }
    template <std::size_t M> constexpr CountedString& operator=(const CountedString<M>& other) {
        Assign(other.view());
        return *this;
    }
    constexpr CountedString& operator=(std::string_view text) {
        Assign(text);
        return *this;
    }
    constexpr CountedString& operator=(const char* text) {
        Assign(std::string_view(text));
        return *this;
    }

    // Copies the first N characters of text.
    // Board's own: the bytes after them stay as they were.
    constexpr void Assign(std::string_view text) {
        std::size_t count = std::min(text.size(), N);
        for (std::size_t i = 0; i < count; ++i) {
            chars[i] = static_cast<std::uint8_t>(text[i]);
        }
        length = static_cast<std::uint8_t>(count);
    }

    constexpr bool empty() const { return length == 0; }
    constexpr std::size_t size() const { return length; }
    std::string_view view() const {
        return std::string_view(reinterpret_cast<const char*>(chars.data()), length);
    }
    std::string str() const { return std::string(view()); }

    // The character at position, counted from 1 as everywhere in the
    // program's texts. Unchecked, like the characters of a counted string on
    // the PC: position lies from 1 to the capacity, and only positions up to
    // the length hold meaningful characters.
    constexpr std::uint8_t CharAt(std::size_t position) const { return chars[position - 1]; }
    constexpr std::uint8_t& CharAt(std::size_t position) { return chars[position - 1]; }
};

template <std::size_t N, std::size_t M>
bool operator==(const CountedString<N>& a, const CountedString<M>& b) {
    return a.view() == b.view();
}
template <std::size_t N> bool operator==(const CountedString<N>& a, std::string_view b) {
    return a.view() == b;
}
template <std::size_t N> bool operator==(const CountedString<N>& a, const char* b) {
    return a.view() == std::string_view(b);
}

// Joining texts gives a text of capacity 255, cut there.
template <std::size_t N, std::size_t M>
CountedString<255> operator+(const CountedString<N>& a, const CountedString<M>& b) {
    std::string joined(a.view());
    joined += b.view();
    return CountedString<255>(std::string_view(joined));
}
template <std::size_t N>
CountedString<255> operator+(const CountedString<N>& a, std::string_view b) {
    std::string joined(a.view());
    joined += b;
    return CountedString<255>(std::string_view(joined));
}
template <std::size_t N> CountedString<255> operator+(const CountedString<N>& a, const char* b) {
    return a + std::string_view(b);
}
template <std::size_t N>
CountedString<255> operator+(std::string_view a, const CountedString<N>& b) {
    std::string joined(a);
    joined += b.view();
    return CountedString<255>(std::string_view(joined));
}
template <std::size_t N> CountedString<255> operator+(const char* a, const CountedString<N>& b) {
    return std::string_view(a) + b;
}

using Text = CountedString<255>;

// One character as a text of length 1.
inline CountedString<1> CharText(std::uint8_t character) {
    CountedString<1> text;
    text.chars[0] = character;
    text.length = 1;
    return text;
}
