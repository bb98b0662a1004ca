/*
 * Builds configuration pages of the Phone, TwoPort and Router adapter models as HTML strings.
 * MakeAdapterFields fills a TSipuraValues with a fixed pattern of text, password and select
 * fields, repeated in numbered copies; RenderAdapterPage writes fields after a fixed head for the
 * chosen model, grouped into tabs and sections by a TPageLook, and ends with a common tail. The
 * Model* functions return the paths, MAC address, product and software version that match what
 * each model's head shows. RenderRouterPage returns the router's other page, whose fields are
 * fixed.
 */
#include "AdapterPage.h"

namespace {

// The Phone model's head, cut off inside the MAC address cell: RenderAdapterPage appends the
// address and PageHeadAfterMac. Its script holds a "<" comparison and an input tag inside a
// string, and its navbar a link, none of them fields of the form.
const char* const PageHead = R"(<html>
<style>
table.stat th, table.stat td {
  font-family:	Verdana, Geneva, sans-serif;
  font-size : 11px;
  color: blue;
  border: 0px solid;
  white-space: nowrap;
}
.inputw { font-family: Verdana, Geneva, sans-serif; font-size : 11px; border : 0px; color : darkblue; }
.inputc { font-family: Verdana, Geneva, sans-serif; font-size : 11px; border : 0px; color : darkblue; }
.labelft { font-family: Verdana, Geneva, sans-serif; font-size : 12px; color : #990000; }
</style>
<script type="text/javascript">
var currentPage = null;
function show(tabName) { if (a < b && b > c) { currentPage = tabName; } }
function init() { var s = "<input name=\"fake\">"; }
</script>
<title>Adapter Configuration Utility</title>
<body>
<table class="navbar"><tr><td><a href="/admin/voice/advanced">Voice</a></td></tr></table>
<form action="asipura.spa" method="POST">
<div class="tab-page" id="Info"><table class="stat" cellpadding="1" cellspacing="0">
<tr bgcolor="#d3d3d3"><td align="left" colspan="4"><font class="labelft">Product Information</font>
<tr bgcolor="#dcdcdc"><td>Product Name:<td><font color="darkblue">SPA-3000</font><td>Serial Number:<td><font color="darkblue">88012BA00042</font>
<tr bgcolor="#d3d3d3"><td>Software Version:<td><font color="darkblue">3.1.20(GW)</font><td>Hardware Version:<td><font color="darkblue">1.0.4</font>
<tr bgcolor="#dcdcdc"><td>MAC Address:<td><font color="darkblue">)";

// What follows the phone's MAC address.
const char* const PageHeadAfterMac = R"(</font><td><td>
</table></div>
)";

// The TwoPort model's whole head with its Info tab closed; its software version appears twice, in
// the banner and in the table.
const char* const TwoPortHead = R"(<html>
<head><title>Linksys PAP2T Configuration Utility</title></head>
<BODY vLink=#ffffff aLink=#ffffff link=#ffffff>
<table width="100%" bgcolor="#000066"><tr><td><font color="#ffffff">PAP2T</font></td>
<td align="right"><font color="#ffffff">Firmware Version: </font><font color="#ffffff">5.1.5(LS)&nbsp;&nbsp;</font></td></tr></table>
<form action="linksys.pbp" method="POST">
<div class="tab-page" id="Info"><table class="stat" cellpadding="1" cellspacing="0">
<tr><td colspan="7"><font class="labelft">Product Information</font></td></tr>
<tr><td width="10">&nbsp;</td><td width="10">&nbsp;</td><td>Product Name:</td><td><font color="darkblue">PAP2T</font></td><td>Serial Number:</td><td><font color="darkblue">FL6000A00042</font></td><td></td></tr>
<tr><td>&nbsp;</td><td>&nbsp;</td><td>Software Version:</td><td><font color="darkblue">5.1.5(LS)</font></td><td>Hardware Version:</td><td><font color="darkblue">2.0.0(0001)</font></td><td></td></tr>
<tr><td>&nbsp;</td><td>&nbsp;</td><td>MAC Address:</td><td><font color="darkblue">0018F8654321</font></td><td></td><td></td><td></td></tr>
</table></div>
)";

// The router's pages share their Status tab.
const char* const RouterStatus = R"(<div class="tab-page" id="Status"><table class="stat" cellpadding="1" cellspacing="0">
<tr bgcolor="#d3d3d3"><td align="left" colspan="4"><font class="labelft">Product Information</font>
<tr bgcolor="#dcdcdc"><td>Product Name:<td><font color="darkblue">SPA-2102</font><td>Serial Number:<td><font color="darkblue">FM500GA00042</font>
<tr bgcolor="#d3d3d3"><td>Software Version:<td><font color="darkblue">3.3.6</font><td>Hardware Version:<td><font color="darkblue">1.0.1</font>
<tr bgcolor="#dcdcdc"><td>MAC Address:<td><font color="darkblue">001310ABCDEF</font><td><td>
</table></div>
)";

// Head of the router's voice page, where Router is the link; RenderAdapterPage follows it with
// RouterStatus. RouterNetwork is the other page, where Voice is the link.
const char* const RouterHead = R"(<html>
<head><title>SPA-2102 Configuration Utility</title></head>
<body bgcolor="#ffffff" >
<table class="navbar"><tr><td><a href="/admin/advanced">Router</a></td><td>Voice</td></tr></table>
<form action="bsipura.spa" method="POST">
)";

const char* const RouterNetwork = R"(<html>
<head><title>SPA-2102 Configuration Utility</title></head>
<body bgcolor="#ffffff" >
<table class="navbar"><tr><td>Router</td><td><a href=voice/>Voice</a></td></tr></table>
<form action="bsipura.spa" method="POST">
)";

// The Wan tab's rows with the table left open; RenderRouterPage closes it.
const char* const RouterNetworkSettings = R"(<div class="tab-page" id="Wan"><table class="stat" cellspacing="0" cellpadding="2">
<tr><td>Connection Type:<td><select class="inputw" name="WanType"><option value="0">Static IP</option><option selected value="1">DHCP</option></select>
<tr><td>Static IP:<td><input class="inputc" size="20" name="StaticIp" value="0.0.0.0">
<tr><td>Gateway:<td><input class="inputc" size="20" name="Gateway" value="0.0.0.0">
<tr><td>Primary DNS:<td><input class="inputc" size="20" name="Dns1" value="">
)";

const char* const PageTail = "<input type=\"reset\" value=\"Undo All Changes\">\r\n"
                             "<input type=\"submit\" value=\"Submit All Changes\">\r\n"
                             "</form>\r\n"
                             "<font class=\"cpft\">\xA9 2003-2005 Adapter maker</font>\r\n"
                             "</body>\r\n</html>\r\n";

// Each copy has this many rows; a row holds an input and, every third row,
// a password field or a select besides it.
constexpr int RowsPerCopy = 330;

// Copy 0 keeps the bare number and later copies add a suffix: 29064 is "29064" in copy 0 and
// "29064_2" in copy 2, so names stay unique across copies.
std::string FieldName(int copy, int number)
{
    std::string name = std::to_string(number);
    if (copy > 0)
        name += "_" + std::to_string(copy);
    return name;
}

// Adds a select with one of three option sets (kind 0: yes and no, 1: three orders of Manual and
// DHCP, any other: eight delays) and selects the option at row modulo their count.
void AddChoice(TSipuraValues& fields, const std::string& name, int kind, int row)
{
    auto& record = fields.Add(name);
    record.Options.emplace();
    auto& options = *record.Options;
    switch (kind) {
    case 0:
        options.Add("yes", "1");
        options.Add("no", "0");
        break;
    case 1:
        options.Add("Manual", "Manual");
        options.Add("Manual,DHCP", "Manual,DHCP");
        options.Add("DHCP,Manual", "DHCP,Manual");
        break;
    default:
        for (int i = 0; i < 8; ++i)
            options.Add(std::to_string(i * 5) + " sec", std::to_string(i));
        break;
    }
    // The value holds the option's label, not its value, since RenderSelect matches labels: kind 2
    // at row 10 takes item 10 % 8 = 2, "10 sec".
    record.Value = options.Items[static_cast<std::size_t>(row) % options.Count()].Label;
}

void AppendAttribute(std::string& out, const char* name, const std::string& value)
{
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

void RenderInput(std::string& out, const TSipuraProperty& field)
{
    out += IsPasswordFieldName(field.Name) ? "<input type=\"password\" class=\"inputc\" size=\"" : "<input class=\"inputc\" size=\"";
    out += std::to_string(field.Size != 0 ? field.Size : 20);
    out += '"';
    AppendAttribute(out, "name", field.Name);
    AppendAttribute(out, "value", field.Value);
    out += " maxlength=2047>";
}

// index is the field's position among all fields of the page, not among selects, so the layout a
// select gets depends on the fields before it.
void RenderSelect(std::string& out, const TSipuraProperty& field, std::size_t index)
{
    out += "<select class=\"inputw\"";
    AppendAttribute(out, "name", field.Name);
    out += '>';
    for (const auto& option : field.Options->Items) {
        bool selected = option.Label == field.Value;
        // The adapter writes "selected" before the value on some selects
        // and after it on others.
        if (index % 2 == 0) {
            out += selected ? "<option selected value=\"" : "<option  value=\"";
            out += option.Value;
            out += "\">";
        } else {
            out += "<option value=\"";
            out += option.Value;
            out += selected ? "\" selected>" : "\" >";
        }
        out += option.Label;
        out += "</option>";
    }
    out += "</select>";
}

// The MAC address of the model's own head, made `macAddress` where that is
// given.
void ShowMacAddress(std::string& head, TAdapterModel model, std::string_view macAddress)
{
    // Only the first occurrence is replaced; the head stays as it is when no address is given,
    // when it equals the model's own, or when the model's address is not in it.
    const std::string own = ModelMacAddress(model);
    if (macAddress.empty() || macAddress == own)
        return;
    const auto at = head.find(own);
    if (at != std::string::npos)
        head.replace(at, own.size(), macAddress);
}

// Opens tab `id` (after closing the one open, if any) and its table.
void OpenTab(std::string& out, bool tabOpen, const std::string& id)
{
    // tabOpen first closes the previous tab's table and div, so tabs never nest.
    if (tabOpen)
        out += "</table></div>\r\n";
    out += "<div class=\"tab-page\" id=\"";
    out += id;
    out += "\">\n<table class=\"stat\" cellspacing=\"0\" cellpadding=\"2\">\n";
}

void SectionRow(std::string& out, const std::string& title)
{
    out += "<tr bgcolor=\"#d3d3d3\"><td align=\"left\" colspan=\"4\"><font class=\"labelft\">";
    out += title;
    out += "</font>\n";
}

} // namespace

TSipuraValues MakeAdapterFields(int copies)
{
    TSipuraValues fields;
    for (int copy = 0; copy < copies; ++copy) {
        for (int row = 0; row < RowsPerCopy; ++row) {
            // Numbers step by 64 per row, so a row's password (number + 1) and select (number + 2)
            // stay clear of the next row: row 0 uses 29000, P29001 and 29002, and row 1 starts at
            // 29064.
            int number = 29000 + row * 64;
            auto& input = fields.Add(FieldName(copy, number));
            input.Size = row % 7 == 0 ? 70 : 20;
            input.Value = row % 4 == 0 ? "" : "value " + std::to_string(row);
            if (row % 3 == 0) {
                auto& password = fields.Add("P" + FieldName(copy, number + 1));
                password.Size = 20;
                password.Value = row % 6 == 0 ? "*************" : "";
            }
            // Each copy adds 330 inputs, 110 passwords (rows divisible by 3) and 198 selects (165
            // even rows and 33 odd multiples of 5), 638 fields in all.
            if (row % 2 == 0 || row % 5 == 0)
                AddChoice(fields, FieldName(copy, number + 2), row % 3, row);
        }
    }
    return fields;
}

std::string ModelPagePath(TAdapterModel model)
{
    return model == TAdapterModel::Router ? "/admin/voice/advanced" : "/admin/advanced";
}

// These match the heads' relative form actions resolved against ModelPagePath: "asipura.spa" from
// /admin/advanced posts to /admin/asipura.spa, and "bsipura.spa" from /admin/voice/advanced to
// /admin/voice/bsipura.spa.
std::string ModelPostPath(TAdapterModel model)
{
    switch (model) {
    case TAdapterModel::TwoPort: return "/admin/linksys.pbp";
    case TAdapterModel::Router: return "/admin/voice/bsipura.spa";
    case TAdapterModel::Phone: break;
    }
    return "/admin/asipura.spa";
}

std::string RenderRouterPage(std::string_view macAddress)
{
    std::string status = RouterStatus;
    ShowMacAddress(status, TAdapterModel::Router, macAddress);
    return std::string(RouterNetwork) + status + RouterNetworkSettings + "</table></div>\r\n" + PageTail;
}

std::string ModelMacAddress(TAdapterModel model)
{
    // Each address is the one written in that model's head, which ShowMacAddress searches for;
    // Phone gives DefaultMacAddress, which its head gets when no address is passed.
    switch (model) {
    case TAdapterModel::TwoPort: return "0018F8654321";
    case TAdapterModel::Router: return "001310ABCDEF";
    case TAdapterModel::Phone: break;
    }
    return std::string(DefaultMacAddress);
}

std::string ModelProduct(TAdapterModel model)
{
    switch (model) {
    case TAdapterModel::TwoPort: return "PAP2T";
    case TAdapterModel::Router: return "SPA-2102";
    case TAdapterModel::Phone: break;
    }
    return "SPA-3000";
}

std::string ModelSoftware(TAdapterModel model)
{
    switch (model) {
    case TAdapterModel::TwoPort: return "5.1.5(LS)";
    case TAdapterModel::Router: return "3.3.6";
    case TAdapterModel::Phone: break;
    }
    return "3.1.20(GW)";
}

std::string RenderAdapterPage(const TSipuraValues& fields, TAdapterModel model, std::string_view macAddress)
{
    TPageLook look;
    look.Places = LayOutFields(fields, model);
    return RenderAdapterPage(fields, model, macAddress, look);
}

std::string RenderAdapterPage(const TSipuraValues& fields, TAdapterModel model, std::string_view macAddress,
                              const TPageLook& look)
{
    std::string out;
    if (model == TAdapterModel::Phone) {
        // The Phone head takes the address directly; the other heads carry their model's address,
        // which ShowMacAddress swaps.
        out = std::string(PageHead) + std::string(macAddress.empty() ? DefaultMacAddress : macAddress)
            + PageHeadAfterMac;
    } else {
        out = model == TAdapterModel::TwoPort ? TwoPortHead : std::string(RouterHead) + RouterStatus;
        ShowMacAddress(out, model, macAddress);
    }
    // Another software version shows wherever the model's own stands.
    const std::string software = ModelSoftware(model);
    // Searching resumes past the text just written, so a new version containing the old one is
    // never matched again; in the TwoPort head both copies of "5.1.5(LS)" are replaced.
    if (!look.Software.empty())
        for (auto at = out.find(software); at != std::string::npos; at = out.find(software, at + look.Software.size()))
            out.replace(at, software.size(), look.Software);
    out.reserve(fields.Count() * 220 + 4096);
    const TFieldPlace* shown = nullptr;  // where the field before stands
    std::size_t index = 0;
    for (const auto& field : fields) {
        const auto found = look.Places.find(field.Name);
        // A field without a place of its own stands where the field before it stands and starts no
        // new tab or section.
        const TFieldPlace* place = found != look.Places.end() ? &found->second : shown;
        // A tab opens at the first placed field or at a change of tab, closing the tab before
        // (possibly the fallback Settings tab); a change of section within a tab adds only a
        // section row; fields before any placed field go under a Settings tab opened at the first
        // of them.
        if (place && (!shown || place->Tab != shown->Tab)) {
            OpenTab(out, index > 0, place->Tab);
            SectionRow(out, place->Section);
        } else if (place && place->Section != shown->Section) {
            SectionRow(out, place->Section);
        } else if (!place && index == 0) {
            OpenTab(out, false, "Settings");
        }
        out += index % 2 ? "<tr bgcolor=\"#d3d3d3\"><td>" : "<tr bgcolor=\"#dcdcdc\"><td>";
        // Only a field's own place gives a caption; a field without one shows "Setting " and its
        // name, even when it inherits a place.
        out += found != look.Places.end() ? found->second.Caption : "Setting " + field.Name;
        out += ":<td>";
        if (field.Options)
            RenderSelect(out, field, index);
        else
            RenderInput(out, field);
        out += index % 16 == 15 ? "\r\n" : "\n";
        shown = place;
        ++index;
    }
    // With no fields no tab was opened, and the page is the head and the tail alone.
    if (index > 0)
        out += "</table></div>\r\n";
    out += PageTail;
    return out;
}

std::string MakeAdapterPage(int copies)
{
    // Renders all the fields of copies copies, 638 per copy, in a single page.
    return RenderAdapterPage(MakeAdapterFields(copies));
}
