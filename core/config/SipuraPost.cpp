// The upload body: "name=value" pairs joined by "&", a choice field sending
// the option value of its selected label.
#include "config/Sipura.h"

std::string TSipura::BuildPostData() const
{
    std::string body;
    for (const auto& record : Values) {
        if (&record != &Values[0])
            body += '&';
        body += EncodeValue(record.Name);
        body += '=';
        body += EncodeValue(record.Options ? record.Options->ValueOf(record.Value) : record.Value);
    }
    return body;
}
