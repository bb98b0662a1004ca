/*
 * Gives every field of a page a tab, section and caption, so the simulated page groups its
 * numbered inputs in the adapter's way. Fixed tables hold the tabs the models share and the
 * entries of each line and user tab. ModelTabs puts them in a model's order, and LayOutFields
 * walks the fields in page order, filling one tab at a time through TTabFill. The kind KindOf
 * finds for a field, from its options or its name, decides which captions it may take, while text
 * captions and keys decide which section a field is shown under. A tab gives way to the next only
 * once all its captions are taken, and past the model's tabs further "Line N" tabs with the line
 * settings are made as needed.
 */
#include "PageLayout.h"

#include <utility>
#include <vector>

namespace {

// What kind of field a caption wants.
enum class TKind { Text, Password, YesNo, Choice };

// One caption of a tab: the section heading it is shown under, the caption text, the kind of field
// that may take it and whether it is a key. The pointers refer to the string literals of the
// static tables below, which live as long as the program.
struct TEntry {
    const char* Section;
    const char* Caption;
    TKind Kind;
    // Only a field of its own kind takes it: a password field never takes
    // the caption of a text setting that matters ("Proxy").
    bool Key = false;
};

// A tab's id, which becomes the first part of each place on it, and its captions in display order.
// Fields land in this order, so moving an entry moves where fields are placed.
struct TTab {
    std::string Id;
    std::vector<TEntry> Entries;
};

// Short names for the kinds, so that each table row stays on one line: T text, P password, Y
// yes/no, C any other choice.
constexpr TKind T = TKind::Text;
constexpr TKind P = TKind::Password;
constexpr TKind Y = TKind::YesNo;
constexpr TKind C = TKind::Choice;

// The tabs before the lines, alike on the three models.
const std::vector<TTab>& CommonTabs()
{
    // Built on the first call and kept for the program's life; callers get a reference and copy
    // it. A section's entries must stay next to each other, because Place finds the end of a
    // section by scanning forward while the section name stays the same.
    static const std::vector<TTab> tabs = {
        {"System",
         {{"System Configuration", "Restricted Access Domains", T, true},
          {"System Configuration", "Enable Web Server", Y},
          {"System Configuration", "Web Server Port", T, true},
          {"System Configuration", "Enable Web Admin Access", Y, true},
          {"System Configuration", "Admin Passwd", P, true},
          {"System Configuration", "User Password", P, true},
          {"Internet Connection Type", "DHCP", Y, true},
          {"Internet Connection Type", "Static IP", T, true},
          {"Internet Connection Type", "NetMask", T},
          {"Internet Connection Type", "Gateway", T, true},
          {"Optional Network Configuration", "HostName", T, true},
          {"Optional Network Configuration", "Domain", T, true},
          {"Optional Network Configuration", "Primary DNS", T, true},
          {"Optional Network Configuration", "Secondary DNS", T},
          {"Optional Network Configuration", "DNS Server Order", C},
          {"Optional Network Configuration", "DNS Query Mode", C},
          {"Optional Network Configuration", "Syslog Server", T},
          {"Optional Network Configuration", "Debug Server", T},
          {"Optional Network Configuration", "Debug Level", C},
          {"Optional Network Configuration", "Primary NTP Server", T, true},
          {"Optional Network Configuration", "Secondary NTP Server", T, true},
          {"VLAN Settings", "Enable VLAN", Y},
          {"VLAN Settings", "VLAN ID", T}}},
        {"SIP",
         {{"SIP Parameters", "Max Forward", T},
          {"SIP Parameters", "Max Redirection", T},
          {"SIP Parameters", "Max Auth", T},
          {"SIP Parameters", "SIP User Agent Name", T},
          {"SIP Parameters", "SIP Server Name", T},
          {"SIP Parameters", "SIP Reg User Agent Name", T},
          {"SIP Parameters", "SIP Accept Language", T},
          {"SIP Parameters", "DTMF Relay MIME Type", T},
          {"SIP Parameters", "Hook Flash MIME Type", T},
          {"SIP Parameters", "SIP TCP Port Min", T},
          {"SIP Parameters", "SIP TCP Port Max", T},
          {"SIP Parameters", "CTI Enable", Y},
          {"SIP Parameters", "Mark All AVT Packets", Y},
          {"SIP Parameters", "Remove Last Reg", Y},
          {"SIP Parameters", "Use Compact Header", Y},
          {"SIP Parameters", "Escape Display Name", Y},
          {"SIP Parameters", "RFC 2543 Call Hold", Y},
          {"SIP Timer Values (sec)", "SIP T1", T, true},
          {"SIP Timer Values (sec)", "SIP T2", T, true},
          {"SIP Timer Values (sec)", "SIP T4", T},
          {"SIP Timer Values (sec)", "SIP Timer B", T},
          {"SIP Timer Values (sec)", "SIP Timer F", T},
          {"SIP Timer Values (sec)", "SIP Timer H", T},
          {"SIP Timer Values (sec)", "SIP Timer D", T},
          {"SIP Timer Values (sec)", "SIP Timer J", T},
          {"SIP Timer Values (sec)", "INVITE Expires", T},
          {"SIP Timer Values (sec)", "ReINVITE Expires", T},
          {"SIP Timer Values (sec)", "Reg Min Expires", T},
          {"SIP Timer Values (sec)", "Reg Max Expires", T},
          {"SIP Timer Values (sec)", "Reg Retry Intvl", T},
          {"SIP Timer Values (sec)", "Reg Retry Long Intvl", T},
          {"SIP Timer Values (sec)", "Reg Retry Random Delay", C},
          {"SIP Timer Values (sec)", "Reg Retry Long Random Delay", C},
          {"SIP Timer Values (sec)", "Reg Retry Intvl Cap", C},
          {"SIP Timer Values (sec)", "Sub Min Expires", C},
          {"SIP Timer Values (sec)", "Sub Max Expires", C},
          {"SIP Timer Values (sec)", "Sub Retry Intvl", C},
          {"Response Status Code Handling", "SIT1 RSC", T},
          {"Response Status Code Handling", "SIT2 RSC", T},
          {"Response Status Code Handling", "SIT3 RSC", T},
          {"Response Status Code Handling", "SIT4 RSC", T},
          {"Response Status Code Handling", "Try Backup RSC", T},
          {"Response Status Code Handling", "Retry Reg RSC", T},
          {"RTP Parameters", "RTP Port Min", T},
          {"RTP Parameters", "RTP Port Max", T},
          {"RTP Parameters", "RTP Packet Size", T},
          {"RTP Parameters", "Max RTP ICMP Err", T},
          {"RTP Parameters", "RTCP Tx Interval", T},
          {"RTP Parameters", "Symmetric RTP", Y},
          {"SDP Payload Types", "AVT Dynamic Payload", T},
          {"SDP Payload Types", "INFOREQ Dynamic Payload", T},
          {"SDP Payload Types", "G726r16 Dynamic Payload", T},
          {"SDP Payload Types", "G726r24 Dynamic Payload", T},
          {"SDP Payload Types", "G726r32 Dynamic Payload", T},
          {"SDP Payload Types", "G726r40 Dynamic Payload", T},
          {"SDP Payload Types", "G729b Dynamic Payload", T},
          {"SDP Payload Types", "AVT Codec Name", T},
          {"SDP Payload Types", "G711u Codec Name", T},
          {"SDP Payload Types", "G711a Codec Name", T},
          {"SDP Payload Types", "G726r16 Codec Name", T},
          {"SDP Payload Types", "G726r24 Codec Name", T},
          {"SDP Payload Types", "G726r32 Codec Name", T},
          {"SDP Payload Types", "G726r40 Codec Name", T},
          {"SDP Payload Types", "G729a Codec Name", T},
          {"SDP Payload Types", "G729b Codec Name", T},
          {"SDP Payload Types", "G723 Codec Name", T},
          {"SDP Payload Types", "NSE Dynamic Payload", T},
          {"SDP Payload Types", "NSE Codec Name", T},
          {"SDP Payload Types", "EncapRTP Codec Name", T},
          {"NAT Support Parameters", "Handle VIA received", Y},
          {"NAT Support Parameters", "Substitute VIA Addr", Y},
          {"NAT Support Parameters", "STUN Enable", Y},
          {"NAT Support Parameters", "STUN Server", T},
          {"NAT Support Parameters", "EXT IP", T},
          {"NAT Support Parameters", "EXT RTP Port Min", T},
          {"NAT Support Parameters", "NAT Keep Alive Intvl", T}}},
        {"Provisioning",
         {{"Configuration Profile", "Provision Enable", Y, true},
          {"Configuration Profile", "Resync On Reset", Y, true},
          {"Configuration Profile", "Resync Random Delay", T},
          {"Configuration Profile", "Resync Periodic", T, true},
          {"Configuration Profile", "Resync Error Retry Delay", T},
          {"Configuration Profile", "Forced Resync Delay", T},
          {"Configuration Profile", "Resync Trigger 1", T},
          {"Configuration Profile", "Resync Trigger 2", T},
          {"Configuration Profile", "Profile Rule", T, true},
          {"Configuration Profile", "Profile Rule B", T},
          {"Configuration Profile", "Profile Rule C", T},
          {"Configuration Profile", "Profile Rule D", T},
          {"Configuration Profile", "Log Resync Request Msg", T},
          {"Configuration Profile", "Log Resync Success Msg", T},
          {"Configuration Profile", "Log Resync Failure Msg", T},
          {"Configuration Profile", "Report Rule", T},
          {"Firmware Upgrade", "Upgrade Enable", Y, true},
          {"Firmware Upgrade", "Upgrade Error Retry Delay", T},
          {"Firmware Upgrade", "Downgrade Rev Limit", T},
          {"Firmware Upgrade", "Upgrade Rule", T, true},
          {"Firmware Upgrade", "Log Upgrade Request Msg", T},
          {"Firmware Upgrade", "Log Upgrade Success Msg", T},
          {"Firmware Upgrade", "Log Upgrade Failure Msg", T},
          {"Firmware Upgrade", "License Keys", T},
          {"General Purpose Parameters", "GPP A", T},
          {"General Purpose Parameters", "GPP B", T},
          {"General Purpose Parameters", "GPP C", T},
          {"General Purpose Parameters", "GPP D", T},
          {"General Purpose Parameters", "GPP E", T},
          {"General Purpose Parameters", "GPP F", T},
          {"General Purpose Parameters", "GPP G", T},
          {"General Purpose Parameters", "GPP H", T},
          {"General Purpose Parameters", "GPP I", T},
          {"General Purpose Parameters", "GPP J", T},
          {"General Purpose Parameters", "GPP K", T},
          {"General Purpose Parameters", "GPP L", T},
          {"General Purpose Parameters", "GPP M", T},
          {"General Purpose Parameters", "GPP N", T},
          {"General Purpose Parameters", "GPP O", T},
          {"General Purpose Parameters", "GPP P", T},
          {"General Purpose Parameters", "GPP SA", C},
          {"General Purpose Parameters", "GPP SB", C},
          {"General Purpose Parameters", "GPP SC", C},
          {"General Purpose Parameters", "GPP SD", C}}},
        {"Regional",
         {{"Call Progress Tones", "Dial Tone", T},
          {"Call Progress Tones", "Second Dial Tone", T},
          {"Call Progress Tones", "Outside Dial Tone", T},
          {"Call Progress Tones", "Prompt Tone", T},
          {"Call Progress Tones", "Busy Tone", T},
          {"Call Progress Tones", "Reorder Tone", T},
          {"Call Progress Tones", "Off Hook Warning Tone", T},
          {"Call Progress Tones", "Ring Back Tone", T},
          {"Call Progress Tones", "Confirm Tone", T},
          {"Call Progress Tones", "SIT1 Tone", T},
          {"Call Progress Tones", "SIT2 Tone", T},
          {"Call Progress Tones", "SIT3 Tone", T},
          {"Call Progress Tones", "SIT4 Tone", T},
          {"Call Progress Tones", "MWI Dial Tone", T},
          {"Call Progress Tones", "Cfwd Dial Tone", T},
          {"Call Progress Tones", "Holding Tone", T},
          {"Call Progress Tones", "Conference Tone", T},
          {"Distinctive Ring Patterns", "Ring1 Cadence", T},
          {"Distinctive Ring Patterns", "Ring2 Cadence", T},
          {"Distinctive Ring Patterns", "Ring3 Cadence", T},
          {"Distinctive Ring Patterns", "Ring4 Cadence", T},
          {"Distinctive Ring Patterns", "Ring5 Cadence", T},
          {"Distinctive Ring Patterns", "Ring6 Cadence", T},
          {"Distinctive Ring Patterns", "Ring7 Cadence", T},
          {"Distinctive Ring Patterns", "Ring8 Cadence", T},
          {"Distinctive Call Waiting Tone Patterns", "CWT1 Cadence", T},
          {"Distinctive Call Waiting Tone Patterns", "CWT2 Cadence", T},
          {"Distinctive Call Waiting Tone Patterns", "CWT3 Cadence", T},
          {"Distinctive Call Waiting Tone Patterns", "CWT4 Cadence", T},
          {"Distinctive Call Waiting Tone Patterns", "CWT5 Cadence", T},
          {"Distinctive Call Waiting Tone Patterns", "CWT6 Cadence", T},
          {"Distinctive Call Waiting Tone Patterns", "CWT7 Cadence", T},
          {"Distinctive Call Waiting Tone Patterns", "CWT8 Cadence", T},
          {"Control Timer Values (sec)", "Hook Flash Timer Min", C},
          {"Control Timer Values (sec)", "Hook Flash Timer Max", C},
          {"Control Timer Values (sec)", "Callee On Hook Delay", C},
          {"Control Timer Values (sec)", "Reorder Delay", C},
          {"Control Timer Values (sec)", "Call Back Expires", C},
          {"Control Timer Values (sec)", "Call Back Retry Intvl", C},
          {"Control Timer Values (sec)", "Call Back Delay", C},
          {"Control Timer Values (sec)", "VMWI Refresh Intvl", C},
          {"Control Timer Values (sec)", "Interdigit Long Timer", C},
          {"Control Timer Values (sec)", "Interdigit Short Timer", C},
          {"Control Timer Values (sec)", "CPC Delay", C},
          {"Control Timer Values (sec)", "CPC Duration", C},
          {"Vertical Service Activation Codes", "Call Return Code", T},
          {"Vertical Service Activation Codes", "Blind Transfer Code", T},
          {"Vertical Service Activation Codes", "Call Back Act Code", T},
          {"Vertical Service Activation Codes", "Call Back Deact Code", T},
          {"Vertical Service Activation Codes", "Cfwd All Act Code", T},
          {"Vertical Service Activation Codes", "Cfwd All Deact Code", T},
          {"Vertical Service Activation Codes", "Cfwd Busy Act Code", T},
          {"Vertical Service Activation Codes", "Cfwd Busy Deact Code", T},
          {"Vertical Service Activation Codes", "Cfwd No Ans Act Code", T},
          {"Vertical Service Activation Codes", "Cfwd No Ans Deact Code", T},
          {"Vertical Service Activation Codes", "CW Act Code", T},
          {"Vertical Service Activation Codes", "CW Deact Code", T},
          {"Vertical Service Activation Codes", "CW Per Call Act Code", T},
          {"Vertical Service Activation Codes", "CW Per Call Deact Code", T},
          {"Vertical Service Activation Codes", "Block CID Per Call Act Code", T},
          {"Vertical Service Activation Codes", "Block CID Per Call Deact Code", T},
          {"Vertical Service Activation Codes", "Block ANC Act Code", T},
          {"Vertical Service Activation Codes", "Block ANC Deact Code", T},
          {"Vertical Service Activation Codes", "Secure All Call Act Code", T},
          {"Vertical Service Activation Codes", "Secure No Call Act Code", T},
          {"Vertical Service Activation Codes", "Secure One Call Act Code", T},
          {"Vertical Service Activation Codes", "Secure One Call Deact Code", T},
          {"Vertical Service Activation Codes", "Block CID Act Code", T},
          {"Vertical Service Activation Codes", "Block CID Deact Code", T},
          {"Vertical Service Activation Codes", "DND Act Code", T},
          {"Vertical Service Activation Codes", "DND Deact Code", T},
          {"Vertical Service Activation Codes", "Referral Services Codes", T},
          {"Vertical Service Activation Codes", "Feature Dial Services Codes", T},
          {"Vertical Service Activation Codes", "Service Annc Base Number", T},
          {"Vertical Service Activation Codes", "Service Annc Extension Codes", T},
          {"Vertical Service Activation Codes", "Call Park Code", T},
          {"Vertical Service Activation Codes", "Call Pickup Code", T},
          {"Vertical Service Activation Codes", "Call UnPark Code", T},
          {"Vertical Service Activation Codes", "Group Call Pickup Code", T},
          {"Vertical Service Activation Codes", "Paging Code", T},
          {"Vertical Service Activation Codes", "Media Loopback Code", T},
          {"Vertical Service Activation Codes", "Modem Line Toggle Code", T},
          {"Vertical Service Activation Codes", "FAX Line Toggle Code", T},
          {"Outbound Call Codec Selection Codes", "Prefer G711u Code", T},
          {"Outbound Call Codec Selection Codes", "Force G711u Code", T},
          {"Outbound Call Codec Selection Codes", "Prefer G711a Code", T},
          {"Outbound Call Codec Selection Codes", "Force G711a Code", T},
          {"Outbound Call Codec Selection Codes", "Prefer G729a Code", T},
          {"Outbound Call Codec Selection Codes", "Force G729a Code", T},
          {"Outbound Call Codec Selection Codes", "Prefer G723 Code", T},
          {"Outbound Call Codec Selection Codes", "Force G723 Code", T},
          {"Outbound Call Codec Selection Codes", "Prefer G726r32 Code", T},
          {"Outbound Call Codec Selection Codes", "Force G726r32 Code", T},
          {"Outbound Call Codec Selection Codes", "Prefer G726r16 Code", T},
          {"Outbound Call Codec Selection Codes", "Force G726r16 Code", T},
          {"Outbound Call Codec Selection Codes", "Prefer G726r24 Code", T},
          {"Outbound Call Codec Selection Codes", "Force G726r24 Code", T},
          {"Outbound Call Codec Selection Codes", "Prefer G726r40 Code", T},
          {"Outbound Call Codec Selection Codes", "Force G726r40 Code", T},
          {"Miscellaneous", "Set Local Date (mm/dd)", T},
          {"Miscellaneous", "Set Local Time (HH/mm)", T},
          {"Miscellaneous", "Time Zone", C, true},
          {"Miscellaneous", "FXS Port Impedance", C},
          {"Miscellaneous", "FXS Port Input Gain", C},
          {"Miscellaneous", "FXS Port Output Gain", C},
          {"Miscellaneous", "DTMF Playback Level", C},
          {"Miscellaneous", "DTMF Playback Length", C},
          {"Miscellaneous", "Detect ABCD", Y},
          {"Miscellaneous", "Playback ABCD", Y},
          {"Miscellaneous", "Caller ID Method", C},
          {"Miscellaneous", "Caller ID FSK Standard", C},
          {"Miscellaneous", "Feature Invocation Method", C},
          {"Miscellaneous", "More Echo Suppression", Y},
          {"Miscellaneous", "Daylight Saving Time Rule", T},
          {"Miscellaneous", "Ring Waveform", C},
          {"Miscellaneous", "Ring Frequency", C},
          {"Miscellaneous", "Ring Voltage", C},
          {"Miscellaneous", "CWT Frequency", C},
          {"Miscellaneous", "Synchronized Ring", Y},
          {"Miscellaneous", "Reorder Tone On Hangup", Y}}},
    };
    return tabs;
}

// The settings of one line of a two-port adapter or of the phone's VoIP or
// telephone network line; the tab's id ("Line 1") makes their names its own.
const std::vector<TEntry>& LineEntries()
{
    // One table for every line tab. ModelTabs copies it into each line tab, and LayOutFields
    // copies it into each extra "Line N" tab, so all line tabs offer the same captions in the same
    // order.
    static const std::vector<TEntry> entries = {
        {"General", "Line Enable", Y, true},
        {"NAT Settings", "NAT Mapping Enable", Y},
        {"NAT Settings", "NAT Keep Alive Msg", T},
        {"NAT Settings", "NAT Keep Alive Dest", T},
        {"Network Settings", "SIP TOS/DiffServ Value", T},
        {"Network Settings", "SIP CoS Value", C},
        {"Network Settings", "RTP TOS/DiffServ Value", T},
        {"Network Settings", "RTP CoS Value", C},
        {"Network Settings", "Network Jitter Level", C},
        {"Network Settings", "Jitter Buffer Adjustment", C},
        {"SIP Settings", "SIP Transport", C},
        {"SIP Settings", "SIP Port", T, true},
        {"SIP Settings", "EXT SIP Port", T},
        {"SIP Settings", "SIP Proxy-Require", T},
        {"SIP Settings", "SIP Remote-Party-ID", Y},
        {"SIP Settings", "SIP Debug Option", C},
        {"SIP Settings", "RTP Log Intvl", T},
        {"SIP Settings", "Referor Bye Delay", T},
        {"SIP Settings", "Refer Target Bye Delay", T},
        {"SIP Settings", "Referee Bye Delay", T},
        {"Call Feature Settings", "Blind Attn-Xfer Enable", Y},
        {"Call Feature Settings", "MOH Server", T},
        {"Call Feature Settings", "Auth Page Realm", T},
        {"Call Feature Settings", "Conference Bridge URL", T},
        {"Call Feature Settings", "Auth Page Password", P, true},
        {"Call Feature Settings", "Mailbox ID", T, true},
        {"Call Feature Settings", "Voice Mail Server", T, true},
        {"Call Feature Settings", "State Agent", T},
        {"Call Feature Settings", "CFWD Notifier", T},
        {"Proxy and Registration", "Proxy", T, true},
        {"Proxy and Registration", "Use Outbound Proxy", Y, true},
        {"Proxy and Registration", "Outbound Proxy", T, true},
        {"Proxy and Registration", "Register", Y, true},
        {"Proxy and Registration", "Register Expires", T, true},
        {"Proxy and Registration", "Make Call Without Reg", Y},
        {"Proxy and Registration", "Proxy Fallback Intvl", T},
        {"Proxy and Registration", "Proxy Redundancy Method", C},
        {"Proxy and Registration", "Mailbox Subscribe URL", T},
        {"Proxy and Registration", "Mailbox Subscribe Expires", T},
        {"Subscriber Information", "Display Name", T, true},
        {"Subscriber Information", "User ID", T, true},
        {"Subscriber Information", "Password", P, true},
        {"Subscriber Information", "Use Auth ID", Y},
        {"Subscriber Information", "Auth ID", T, true},
        {"Subscriber Information", "Mini Certificate", T},
        {"Subscriber Information", "SRTP Private Key", P},
        {"Audio Configuration", "Preferred Codec", C, true},
        {"Audio Configuration", "Second Preferred Codec", C},
        {"Audio Configuration", "Third Preferred Codec", C},
        {"Audio Configuration", "Silence Supp Enable", Y},
        {"Audio Configuration", "DTMF Tx Method", C},
        {"Audio Configuration", "Hook Flash Tx Method", C},
        {"Audio Configuration", "FAX Passthru Method", C},
        {"Audio Configuration", "FAX Passthru Codec", C},
        {"Audio Configuration", "FAX Tone Detect Mode", C},
        {"Audio Configuration", "Silence Threshold", C},
        {"Dial Plan", "Dial Plan", T, true},
        {"Dial Plan", "Caller ID Map", T},
        {"Dial Plan", "Emergency Number", T},
        {"Dial Plan", "Gateway 1", T},
        {"Dial Plan", "Gateway 2", T},
        {"Dial Plan", "Gateway 3", T},
        {"Dial Plan", "Gateway 4", T},
        {"Gateway Accounts", "GW1 Auth ID", T},
        {"Gateway Accounts", "GW1 Password", P},
        {"Gateway Accounts", "GW2 Auth ID", T},
        {"Gateway Accounts", "GW2 Password", P},
        {"Gateway Accounts", "GW3 Auth ID", T},
        {"Gateway Accounts", "GW3 Password", P},
        {"Gateway Accounts", "GW4 Auth ID", T},
        {"Gateway Accounts", "GW4 Password", P},
        {"Streaming Audio Server (SAS)", "SAS DLG Refresh Intvl", T},
        {"Streaming Audio Server (SAS)", "SAS Inbound RTP Sink", T},
        {"FXS Port Polarity Configuration", "Idle Polarity", C},
        {"FXS Port Polarity Configuration", "Caller Conn Polarity", C},
        {"FXS Port Polarity Configuration", "Callee Conn Polarity", C},
    };
    return entries;
}

// The settings of one user of a line ("User 1").
const std::vector<TEntry>& UserEntries()
{
    // Copied into each user tab by ModelTabs. Unlike LineEntries it marks no key, so on a user tab
    // only its text captions decide which section is shown.
    static const std::vector<TEntry> entries = {
        {"Call Forward Settings", "Cfwd All Dest", T},
        {"Call Forward Settings", "Cfwd Busy Dest", T},
        {"Call Forward Settings", "Cfwd No Ans Dest", T},
        {"Call Forward Settings", "Cfwd No Ans Delay", C},
        {"Selective Call Forward Settings", "Cfwd Sel1 Caller", T},
        {"Selective Call Forward Settings", "Cfwd Sel1 Dest", T},
        {"Selective Call Forward Settings", "Cfwd Sel2 Caller", T},
        {"Selective Call Forward Settings", "Cfwd Sel2 Dest", T},
        {"Selective Call Forward Settings", "Cfwd Sel3 Caller", T},
        {"Selective Call Forward Settings", "Cfwd Sel3 Dest", T},
        {"Selective Call Forward Settings", "Cfwd Sel4 Caller", T},
        {"Selective Call Forward Settings", "Cfwd Sel4 Dest", T},
        {"Selective Call Forward Settings", "Cfwd Sel5 Caller", T},
        {"Selective Call Forward Settings", "Cfwd Sel5 Dest", T},
        {"Selective Call Forward Settings", "Cfwd Sel6 Caller", T},
        {"Selective Call Forward Settings", "Cfwd Sel6 Dest", T},
        {"Selective Call Forward Settings", "Cfwd Sel7 Caller", T},
        {"Selective Call Forward Settings", "Cfwd Sel7 Dest", T},
        {"Selective Call Forward Settings", "Cfwd Sel8 Caller", T},
        {"Selective Call Forward Settings", "Cfwd Sel8 Dest", T},
        {"Selective Call Forward Settings", "Cfwd Last Caller", T},
        {"Selective Call Forward Settings", "Cfwd Last Dest", T},
        {"Selective Call Forward Settings", "Block Last Caller", T},
        {"Selective Call Forward Settings", "Accept Last Caller", T},
        {"Speed Dial Settings", "Speed Dial 2", T},
        {"Speed Dial Settings", "Speed Dial 3", T},
        {"Speed Dial Settings", "Speed Dial 4", T},
        {"Speed Dial Settings", "Speed Dial 5", T},
        {"Speed Dial Settings", "Speed Dial 6", T},
        {"Speed Dial Settings", "Speed Dial 7", T},
        {"Speed Dial Settings", "Speed Dial 8", T},
        {"Speed Dial Settings", "Speed Dial 9", T},
        {"Supplementary Service Settings", "CW Setting", Y},
        {"Supplementary Service Settings", "Block CID Setting", Y},
        {"Supplementary Service Settings", "Block ANC Setting", Y},
        {"Supplementary Service Settings", "DND Setting", Y},
        {"Supplementary Service Settings", "Secure Call Setting", Y},
        {"Supplementary Service Settings", "CID Setting", Y},
        {"Supplementary Service Settings", "Dist Ring Setting", Y},
        {"Supplementary Service Settings", "Message Waiting", Y},
        {"Supplementary Service Settings", "Accept Media Loopback Request", C},
        {"Supplementary Service Settings", "Media Loopback Mode", C},
        {"Supplementary Service Settings", "Media Loopback Type", C},
        {"Distinctive Ring Settings", "Ring1 Caller", T},
        {"Distinctive Ring Settings", "Ring2 Caller", T},
        {"Distinctive Ring Settings", "Ring3 Caller", T},
        {"Distinctive Ring Settings", "Ring4 Caller", T},
        {"Distinctive Ring Settings", "Ring5 Caller", T},
        {"Distinctive Ring Settings", "Ring6 Caller", T},
        {"Distinctive Ring Settings", "Ring7 Caller", T},
        {"Distinctive Ring Settings", "Ring8 Caller", T},
        {"Ring Settings", "Default Ring", C},
        {"Ring Settings", "Default CWT", C},
        {"Ring Settings", "Hold Reminder Ring", C},
        {"Ring Settings", "Call Back Ring", C},
        {"Ring Settings", "Cfwd Ring Splash Len", C},
        {"Ring Settings", "Cblk Ring Splash Len", C},
        {"Ring Settings", "VMWI Ring Splash Len", C},
        {"Ring Settings", "VMWI Ring Policy", C},
    };
    return entries;
}


// The tabs of `model` in page order: the four shared tabs (System, SIP, Provisioning, Regional),
// then two line tabs and two user tabs. That makes eight tabs for every model, so LayOutFields
// always has a first tab to start on.
std::vector<TTab> ModelTabs(TAdapterModel model)
{
    // A copy, so the line and user tabs appended below never change the shared static table.
    std::vector<TTab> tabs = CommonTabs();
    if (model == TAdapterModel::Phone) {
        // The phone's VoIP line and its line to the telephone network.
        tabs.push_back({"Line 1", LineEntries()});
        tabs.push_back({"PSTN Line", LineEntries()});
        tabs.push_back({"User 1", UserEntries()});
        tabs.push_back({"PSTN User", UserEntries()});
    } else {
        tabs.push_back({"Line 1", LineEntries()});
        tabs.push_back({"Line 2", LineEntries()});
        tabs.push_back({"User 1", UserEntries()});
        tabs.push_back({"User 2", UserEntries()});
    }
    return tabs;
}

// The kind a field asks for, read from its markup. A select is YesNo only when it has exactly two
// options labelled "yes" then "no", compared with SameText; "no","yes" or three options make it a
// Choice. An input is a Password when its name passes IsPasswordFieldName, and Text otherwise.
TKind KindOf(const TSipuraProperty& field)
{
    if (field.Options) {
        const auto& items = field.Options->Items;
        return items.size() == 2 && SameText(items[0].Label, "yes") && SameText(items[1].Label, "no") ? TKind::YesNo
                                                                                                      : TKind::Choice;
    }
    return IsPasswordFieldName(field.Name) ? TKind::Password : TKind::Text;
}

// One tab being filled: which of its captions have a field.
class TTabFill {
public:
    // Every caption starts free, so Left equals the entry count. The tab is moved into the fill,
    // so each fill owns its own copy of the captions.
    explicit TTabFill(TTab tab) : Tab(std::move(tab)), Used(Tab.Entries.size(), false), Left(Tab.Entries.size()) {}

    // While any caption is free the fill keeps taking fields. A field that finds no caption of its
    // kind is still placed on this tab, and it leaves Left as it was.
    bool Full() const { return Left == 0; }

    // Places a field of `kind` (the `index`-th of the page) on the tab,
    // under the first caption left of its kind; lacking one, a yes/no choice
    // takes a caption of another choice. The text settings, the most of the
    // page, set the pace: the section shown is that of the first text
    // caption or key left, and a password field takes a password caption no
    // later than that section, else the first text caption left that is no
    // key.
    TFieldPlace Place(TKind kind, std::size_t index)
    {
        // Paced only moves forward: it skips captions already taken and captions that are neither
        // text nor keys. Example on the System tab with a text field first: Paced stays 0, and the
        // field takes "Restricted Access Domains". On the next call entry 0 is used, and entry 1,
        // a yes/no that is no key, is skipped, so Paced stops at 2, "Web Server Port".
        while (Paced < Used.size() && (Used[Paced] || !Paces(Tab.Entries[Paced])))
            ++Paced;
        // Once every text caption and key is taken, the section shown is that of the last entry,
        // for example "VLAN Settings" on the System tab. Used is never empty, since every tab has
        // captions.
        const std::size_t section = Paced < Used.size() ? Paced : Used.size() - 1;
        // sectionEnd ends one past the last consecutive entry with the section's name. For System
        // Configuration at entry 0 it stops at 6, the first Internet Connection Type entry.
        std::size_t sectionEnd = section;
        while (sectionEnd < Used.size() && Tab.Entries[sectionEnd].Section == Tab.Entries[section].Section)
            ++sectionEnd;
        // A password field looks only up to sectionEnd, so it is never placed ahead of the section
        // shown; at the start of System it finds "Admin Passwd" at 4. Other kinds take the first
        // free caption of their kind anywhere on the tab, keys included. So a yes/no first field
        // takes "Enable Web Server" while the page still shows System Configuration.
        std::size_t entry = Free(kind, true, kind == TKind::Password ? sectionEnd : Used.size());
        // A yes/no with no yes/no caption left falls back to a Choice caption. The reverse never
        // happens: a Choice never takes a yes/no caption.
        if (entry == NoEntry && kind == TKind::YesNo)
            entry = Free(TKind::Choice, true, Used.size());
        // A password with no password caption in reach takes the first free text caption that is
        // no key. Keys such as "Proxy" are left for text fields.
        if (entry == NoEntry && kind == TKind::Password)
            entry = Free(TKind::Text, false, Used.size());
        // The section comes from the pacing entry, not from the caption taken, so a caption can
        // appear under another section's heading.
        TFieldPlace place{Tab.Id, Tab.Entries[section].Section, {}};
        // Marking the entry used keeps every later field off it and brings the tab one step closer
        // to Full.
        if (entry != NoEntry) {
            place.Caption = Tab.Entries[entry].Caption;
            Used[entry] = true;
            --Left;
        } else {
            // No caption of the field's kind is left. The field is captioned by its position in
            // `fields`: the eighteenth field (index 17) gives "Setting 17". Used and Left stay as
            // they were.
            place.Caption = "Setting " + std::to_string(index);
        }
        return place;
    }

private:
    // An index no tab reaches; Free returns it when nothing fits.
    static constexpr std::size_t NoEntry = static_cast<std::size_t>(-1);

    // Text captions, and keys of any kind, pace the sections. Yes/no, choice and password captions
    // that are not keys are filled where they stand and never move the section shown.
    static bool Paces(const TEntry& entry) { return entry.Kind == TKind::Text || entry.Key; }

    // The first caption left of `kind` before entry `end`, a key only where
    // `keys`.
    std::size_t Free(TKind kind, bool keys, std::size_t end) const
    {
        // A linear scan from the start of the tab, so earlier captions fill first and the result
        // is the lowest index that fits; `end` itself is not searched.
        for (std::size_t i = 0; i < end; ++i)
            if (!Used[i] && Tab.Entries[i].Kind == kind && (keys || !Tab.Entries[i].Key))
                return i;
        return NoEntry;
    }

    // The fill's own copy of the tab; the order of its entries is the order in which captions are
    // handed out.
    TTab Tab;
    // One flag per entry, set when a field takes it and never cleared.
    std::vector<bool> Used;
    // The number of free captions; it reaches zero only when every entry is used.
    std::size_t Left;
    // Starts at 0 and is moved only by Place, never backward.
    std::size_t Paced = 0;  // the first text setting or key without a field
};

} // namespace

// Whether an input counts as a password, judged by the first two characters of its name: a capital
// "P" followed by a digit. "P12" passes; "P" alone, "p12" and "PX" do not.
bool IsPasswordFieldName(std::string_view name)
{
    return name.size() > 1 && name[0] == 'P' && name[1] >= '0' && name[1] <= '9';
}

// Walks `fields` once in page order and gives each name its place, so the layout depends on the
// order of the fields as well as on their kinds.
TPageLayout LayOutFields(const TSipuraValues& fields, TAdapterModel model)
{
    const std::vector<TTab> tabs = ModelTabs(model);
    int nextLine = model == TAdapterModel::Phone ? 2 : 3;
    TPageLayout layout;
    // One place per field; reserving the count up front avoids regrowing the layout for a large
    // page.
    layout.reserve(fields.Count());
    // Index of the tab being filled; it only moves forward.
    std::size_t tab = 0;
    TTabFill fill(tabs[tab]);
    for (std::size_t i = 0; i < fields.Count(); ++i) {
        // The next tab is taken only when a field arrives for it, so a last tab that fills exactly
        // makes no extra tab. Past the model's eight tabs, each new tab is a fresh "Line N" with
        // the line captions, numbered on from nextLine.
        if (fill.Full())
            fill = TTabFill(++tab < tabs.size() ? tabs[tab]
                                                : TTab{"Line " + std::to_string(nextLine++), LineEntries()});
        // The index i is passed only so that a field finding no free caption can be captioned
        // "Setting N".
        layout.emplace(fields[i].Name, fill.Place(KindOf(fields[i]), i));
    }
    return layout;
}
