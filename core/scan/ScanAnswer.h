// The scan's judgement of the answer at one address, made as its bytes
// arrive: an adapter (a page that holds settings), an adapter asking for a
// login (401), or no adapter (anything else). Its head is read by the
// device link's rules and its page as a fetch reads it.
#pragma once

#include "scan/AdapterScan.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <optional>
#include <string>
#include <string_view>

class TScanAnswer {
public:
    enum class TVerdict {
        More,       // the answer is not complete yet
        NoAdapter,
        Login,
        Adapter,
    };

    // For the answer to a GET of `pagePath`.
    explicit TScanAnswer(std::string pagePath) : PagePath(std::move(pagePath)) {}

    // Takes the bytes that arrived next. Once the verdict is other than
    // More it stays, and further bytes are not looked at.
    TVerdict Take(std::string_view bytes);

    // The peer closed the connection: an answer without a length ends so;
    // any other is cut short and no adapter's.
    TVerdict Closed();

    // After Adapter: what the page names (the address left to the caller).
    const TFoundAdapter& Found() const { return Adapter; }

private:
    TVerdict Go();
    TVerdict Judge();

    std::string PagePath;
    boost::beast::flat_buffer Buffer;
    std::optional<boost::beast::http::response_parser<boost::beast::http::string_body>> Answer;
    int Interim = 0;
    TVerdict Verdict = TVerdict::More;
    TFoundAdapter Adapter;
};
