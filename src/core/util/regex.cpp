#include "core/util/regex.h"

#include <pcre2.h>

#include <array>

namespace tarsivel {

namespace {

std::string errorText(int code) {
    std::array<PCRE2_UCHAR, 256> buf{};
    int n = pcre2_get_error_message(code, buf.data(), buf.size());
    if (n < 0) return "regular expression error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
}

bool isUtfError(int rc) {
    // PCRE2_ERROR_UTF8_ERR1 .. PCRE2_ERROR_UTF8_ERR21 are -3 .. -23.
    return rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21;
}

// Compiles pattern with this class's options; on failure returns nullptr and
// sets message.
pcre2_code* compilePattern(std::string_view pattern, bool caseSensitive, std::string& message) {
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    if (!cc) {
        message = "out of memory";
        return nullptr;
    }
    pcre2_set_newline(cc, PCRE2_NEWLINE_LF);
    // \C matches one byte and can stop inside a character; the further
    // searches that start at a match's end skip the UTF-8 check, so a
    // pattern may not use it.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE | PCRE2_NEVER_BACKSLASH_C;
    if (!caseSensitive) options |= PCRE2_CASELESS;
    int err = 0;
    PCRE2_SIZE errOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     options, &err, &errOffset, cc);
    pcre2_compile_context_free(cc);
    if (!code) message = errorText(err);
    return code;
}

} // namespace

struct Regex::Impl {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    pcre2_match_context* mctx = nullptr;
    pcre2_jit_stack* jitStack = nullptr;

    ~Impl() {
        if (jitStack) pcre2_jit_stack_free(jitStack);
        if (mctx) pcre2_match_context_free(mctx);
        if (data) pcre2_match_data_free(data);
        if (code) pcre2_code_free(code);
    }
};

Regex::Regex(std::string_view pattern, bool caseSensitive) : impl_(std::make_unique<Impl>()) {
    std::string message;
    impl_->code = compilePattern(pattern, caseSensitive, message);
    if (!impl_->code) throw RegexError(message);
    impl_->data = pcre2_match_data_create_from_pattern(impl_->code, nullptr);
    impl_->mctx = pcre2_match_context_create(nullptr);
    if (!impl_->data || !impl_->mctx) throw RegexError("out of memory");
    // JIT when the platform has it; the interpreter otherwise. A larger JIT
    // stack than the default 32 KiB keeps long lines from hitting its limit.
    if (pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE) == 0) {
        impl_->jitStack = pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr);
        if (impl_->jitStack) pcre2_jit_stack_assign(impl_->mctx, nullptr, impl_->jitStack);
    }
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::run(std::string_view text, std::size_t start, RegexMatch& m, bool skipUtfCheck) const {
    if (start > text.size()) return false;
    uint32_t options = skipUtfCheck ? PCRE2_NO_UTF_CHECK : 0;
    int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                         options, impl_->data, impl_->mctx);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc < 0) {
        if (isUtfError(rc)) return false;  // text that is not valid UTF-8 never matches
        throw RegexError(errorText(rc));
    }
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(impl_->data);
    m.start = ov[0];
    m.end = ov[1] < ov[0] ? ov[0] : ov[1];  // \K in a look-ahead can put the end first
    return true;
}

bool Regex::search(std::string_view text, std::size_t start, RegexMatch& m) const {
    return run(text, start, m, false);
}

bool Regex::searchValidated(std::string_view text, std::size_t start, RegexMatch& m) const {
    return run(text, start, m, true);
}

std::string Regex::compileError(std::string_view pattern, bool caseSensitive) {
    std::string message;
    pcre2_code* code = compilePattern(pattern, caseSensitive, message);
    if (!code) return message.empty() ? std::string("bad regular expression") : message;
    pcre2_code_free(code);
    return {};
}

} // namespace tarsivel
