// The resource compiler: turns a program's .rdef file (our readable text
// form of application resources) into a C++ source that defines the
// program's resource table (see platform/app/Resources.h). Runs on the build
// host; usage: rescomp <input.rdef> <output.cpp>.
//
// The text form, one statement per item, '#' starts a comment:
//   signature "application/x-vnd.example"
//   flags B_SINGLE_LAUNCH | B_BACKGROUND_APP
//   file_type "application/x-vnd.Be-elfexecutable"
//   version { major 0 middle 6 minor 0 variety B_APPV_FINAL internal 0
//             short "Example" long "An example.\n" }
//   supported_types { "text/plain" "image/png" }
//   icon large { 32 rows of 32 hex byte pairs }     (icon mini: 16 x 16)
//   type_icon "application/x-vnd.be-directory" large { ... }
// Icon bytes are indexes into the system colour map, 255 transparent.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Token {
	enum Kind { kWord, kString, kOpen, kClose, kBar, kEnd } kind;
	std::string text;
	int line;
};

struct Icon {
	std::vector<unsigned char> large, mini;
};

struct Resources {
	std::string signature;
	bool hasFlags = false;
	unsigned flags = 0;
	std::string fileType;
	bool hasVersion = false;
	unsigned version[5] = {0, 0, 0, 0, 0};
	std::string shortInfo, longInfo;
	std::vector<std::string> supportedTypes;
	Icon own;
	std::vector<std::pair<std::string, Icon>> typeIcons;
};

std::string gFile;

[[noreturn]] void fail(int line, const std::string& what)
{
	fprintf(stderr, "%s:%d: error: %s\n", gFile.c_str(), line, what.c_str());
	exit(1);
}

std::vector<Token> tokenize(const std::string& text)
{
	std::vector<Token> tokens;
	int line = 1;
	size_t i = 0;
	while (i < text.size()) {
		char c = text[i];
		if (c == '\n') {
			line++;
			i++;
		} else if (isspace((unsigned char)c)) {
			i++;
		} else if (c == '#') {
			while (i < text.size() && text[i] != '\n')
				i++;
		} else if (c == '{' || c == '}' || c == '|') {
			tokens.push_back({c == '{' ? Token::kOpen : c == '}' ? Token::kClose : Token::kBar,
				std::string(1, c), line});
			i++;
		} else if (c == '"') {
			std::string value;
			int startLine = line;
			i++;
			for (;;) {
				if (i >= text.size() || text[i] == '\n')
					fail(startLine, "unterminated string");
				char d = text[i++];
				if (d == '"')
					break;
				if (d != '\\') {
					value += d;
					continue;
				}
				if (i >= text.size())
					fail(line, "unterminated escape");
				char e = text[i++];
				switch (e) {
					case 'n': value += '\n'; break;
					case 't': value += '\t'; break;
					case '\\': value += '\\'; break;
					case '"': value += '"'; break;
					case 'x': {
						if (i + 2 > text.size() || !isxdigit((unsigned char)text[i])
							|| !isxdigit((unsigned char)text[i + 1]))
							fail(line, "\\x needs two hex digits");
						value += (char)strtol(text.substr(i, 2).c_str(), nullptr, 16);
						if (value.back() == '\0')
							fail(line, "strings cannot hold a NUL byte");
						i += 2;
						break;
					}
					default: fail(line, std::string("unknown escape \\") + e);
				}
			}
			tokens.push_back({Token::kString, value, startLine});
		} else if (isalnum((unsigned char)c) || c == '_') {
			size_t start = i;
			while (i < text.size() && (isalnum((unsigned char)text[i]) || text[i] == '_'))
				i++;
			tokens.push_back({Token::kWord, text.substr(start, i - start), line});
		} else {
			fail(line, std::string("unexpected character '") + c + "'");
		}
	}
	tokens.push_back({Token::kEnd, "", line});
	return tokens;
}

class Parser {
public:
	explicit Parser(std::vector<Token> tokens) : fTokens(std::move(tokens)) {}

	Resources Parse()
	{
		while (Peek().kind != Token::kEnd) {
			Token word = Expect(Token::kWord, "a statement");
			if (word.text == "signature") {
				fResult.signature = Expect(Token::kString, "the signature string").text;
			} else if (word.text == "file_type") {
				fResult.fileType = Expect(Token::kString, "the file type string").text;
			} else if (word.text == "flags") {
				fResult.hasFlags = true;
				fResult.flags = Flag(Expect(Token::kWord, "a flag"));
				while (Peek().kind == Token::kBar) {
					Next();
					fResult.flags |= Flag(Expect(Token::kWord, "a flag after '|'"));
				}
			} else if (word.text == "version") {
				ParseVersion();
			} else if (word.text == "supported_types") {
				Expect(Token::kOpen, "'{'");
				while (Peek().kind == Token::kString)
					fResult.supportedTypes.push_back(Next().text);
				Expect(Token::kClose, "a type string or '}'");
			} else if (word.text == "icon") {
				ParseIcon(&fResult.own);
			} else if (word.text == "type_icon") {
				std::string type = Expect(Token::kString, "the document type").text;
				Icon* icon = nullptr;
				for (auto& entry : fResult.typeIcons) {
					if (entry.first == type)
						icon = &entry.second;
				}
				if (icon == nullptr) {
					fResult.typeIcons.push_back({type, Icon()});
					icon = &fResult.typeIcons.back().second;
				}
				ParseIcon(icon);
			} else {
				fail(word.line, "unknown statement '" + word.text + "'");
			}
		}
		return fResult;
	}

private:
	const Token& Peek() const { return fTokens[fPosition]; }
	Token Next() { return fTokens[fPosition < fTokens.size() - 1 ? fPosition++ : fPosition]; }

	Token Expect(Token::Kind kind, const char* what)
	{
		if (Peek().kind != kind)
			fail(Peek().line, std::string("expected ") + what);
		return Next();
	}

	unsigned Number(const Token& token)
	{
		char* end = nullptr;
		unsigned long value = strtoul(token.text.c_str(), &end, 0);
		if (token.text.empty() || *end != '\0' || value > 0xffffffffUL)
			fail(token.line, "expected a number, not '" + token.text + "'");
		return (unsigned)value;
	}

	unsigned Flag(const Token& token)
	{
		static const std::map<std::string, unsigned> kFlags = {
			{"B_SINGLE_LAUNCH", 0x0}, {"B_MULTIPLE_LAUNCH", 0x1}, {"B_EXCLUSIVE_LAUNCH", 0x2},
			{"B_BACKGROUND_APP", 0x4}, {"B_ARGV_ONLY", 0x8}};
		auto it = kFlags.find(token.text);
		if (it == kFlags.end())
			return Number(token);
		return it->second;
	}

	void ParseVersion()
	{
		static const std::map<std::string, unsigned> kVarieties = {
			{"B_APPV_DEVELOPMENT", 0}, {"B_APPV_ALPHA", 1}, {"B_APPV_BETA", 2},
			{"B_APPV_GAMMA", 3}, {"B_APPV_GOLDEN_MASTER", 4}, {"B_APPV_FINAL", 5}};
		static const char* kFields[] = {"major", "middle", "minor", "variety", "internal"};
		fResult.hasVersion = true;
		Expect(Token::kOpen, "'{'");
		while (Peek().kind == Token::kWord) {
			Token key = Next();
			if (key.text == "short" || key.text == "long") {
				std::string value = Expect(Token::kString, "an info string").text;
				size_t limit = key.text == "short" ? 63 : 255;
				if (value.size() > limit)
					fail(key.line, key.text + " info longer than " + std::to_string(limit) + " bytes");
				(key.text == "short" ? fResult.shortInfo : fResult.longInfo) = value;
				continue;
			}
			int field = -1;
			for (int i = 0; i < 5; i++) {
				if (key.text == kFields[i])
					field = i;
			}
			if (field < 0)
				fail(key.line, "unknown version field '" + key.text + "'");
			Token value = Expect(Token::kWord, "a value");
			auto variety = kVarieties.find(value.text);
			fResult.version[field] = field == 3 && variety != kVarieties.end() ? variety->second
				: Number(value);
		}
		Expect(Token::kClose, "a version field or '}'");
	}

	void ParseIcon(Icon* icon)
	{
		Token size = Expect(Token::kWord, "'large' or 'mini'");
		if (size.text != "large" && size.text != "mini")
			fail(size.line, "icon size must be 'large' or 'mini'");
		bool large = size.text == "large";
		size_t side = large ? 32 : 16;
		std::vector<unsigned char>& bytes = large ? icon->large : icon->mini;
		if (!bytes.empty())
			fail(size.line, "icon given twice");
		Expect(Token::kOpen, "'{'");
		std::string digits;
		int row = 0;
		int rowLine = -1;
		while (Peek().kind == Token::kWord) {
			Token t = Next();
			for (char c : t.text) {
				if (!isxdigit((unsigned char)c))
					fail(t.line, "icon rows are hex digits, not '" + t.text + "'");
			}
			if (t.line != rowLine) {
				if (rowLine >= 0 && digits.size() != (size_t)row * side * 2)
					fail(rowLine, "an icon row must hold " + std::to_string(side) + " bytes");
				row++;
				rowLine = t.line;
			}
			digits += t.text;
		}
		if (rowLine >= 0 && digits.size() != (size_t)row * side * 2)
			fail(rowLine, "an icon row must hold " + std::to_string(side) + " bytes");
		Token close = Expect(Token::kClose, "icon rows or '}'");
		if ((size_t)row != side)
			fail(close.line, "a " + size.text + " icon has " + std::to_string(side) + " rows, not "
				+ std::to_string(row));
		for (size_t i = 0; i < digits.size(); i += 2)
			bytes.push_back((unsigned char)strtol(digits.substr(i, 2).c_str(), nullptr, 16));
	}

	std::vector<Token> fTokens;
	size_t fPosition = 0;
	Resources fResult;
};

std::string quoted(const std::string& text)
{
	std::string out = "\"";
	for (unsigned char c : text) {
		if (c == '"' || c == '\\') {
			out += '\\';
			out += (char)c;
		} else if (c < 0x20 || c >= 0x7f) {
			char buffer[8];
			snprintf(buffer, sizeof(buffer), "\\%03o", c);
			out += buffer;
		} else {
			out += (char)c;
		}
	}
	return out + "\"";
}

std::string byteArray(const std::string& name, const std::vector<unsigned char>& bytes)
{
	std::ostringstream out;
	out << "const uint8 " << name << "[" << bytes.size() << "] = {";
	for (size_t i = 0; i < bytes.size(); i++)
		out << (i % 16 == 0 ? "\n\t" : " ") << (unsigned)bytes[i] << ",";
	out << "\n};\n";
	return out.str();
}

std::string iconName(const std::vector<unsigned char>& bytes, const std::string& name)
{
	return bytes.empty() ? "nullptr" : name;
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 3) {
		fprintf(stderr, "usage: rescomp <input.rdef> <output.cpp>\n");
		return 2;
	}
	gFile = argv[1];
	std::ifstream in(argv[1], std::ios::binary);
	if (!in) {
		fprintf(stderr, "rescomp: cannot read %s\n", argv[1]);
		return 1;
	}
	std::stringstream text;
	text << in.rdbuf();
	Resources r = Parser(tokenize(text.str())).Parse();
	if (r.signature.empty())
		fail(1, "the resources name no signature");

	std::ostringstream out;
	out << "// Generated by rescomp from " << argv[1] << "; do not edit.\n"
		<< "#include <Resources.h>\n\nnamespace {\n\n";
	if (!r.own.large.empty())
		out << byteArray("kLargeIcon", r.own.large);
	if (!r.own.mini.empty())
		out << byteArray("kMiniIcon", r.own.mini);
	for (size_t i = 0; i < r.typeIcons.size(); i++) {
		if (!r.typeIcons[i].second.large.empty())
			out << byteArray("kTypeLarge" + std::to_string(i), r.typeIcons[i].second.large);
		if (!r.typeIcons[i].second.mini.empty())
			out << byteArray("kTypeMini" + std::to_string(i), r.typeIcons[i].second.mini);
	}
	out << "const char* const kSupportedTypes[] = {";
	for (const std::string& type : r.supportedTypes)
		out << "\n\t" << quoted(type) << ",";
	out << "\n\tnullptr,\n};\n";
	out << "const platform::ResourceTypeIcon kTypeIcons[] = {";
	for (size_t i = 0; i < r.typeIcons.size(); i++) {
		std::string n = std::to_string(i);
		out << "\n\t{" << quoted(r.typeIcons[i].first) << ", "
			<< iconName(r.typeIcons[i].second.large, "kTypeLarge" + n) << ", "
			<< iconName(r.typeIcons[i].second.mini, "kTypeMini" + n) << "},";
	}
	out << "\n\t{nullptr, nullptr, nullptr},\n};\n\n}  // namespace\n\n";
	out << "extern \"C\" const platform::ResourceTable huemark_resource_table;\n"
		<< "extern \"C\" const platform::ResourceTable huemark_resource_table = {\n"
		<< "\tplatform::kResourceTableFormat,\n"
		<< "\t" << quoted(r.signature) << ",\n"
		<< "\t" << r.flags << "u, " << (r.hasFlags ? "true" : "false") << ",\n"
		<< "\t" << (r.fileType.empty() ? "nullptr" : quoted(r.fileType)) << ",\n"
		<< "\t" << (r.hasVersion ? "true" : "false") << ", " << r.version[0] << ", " << r.version[1]
		<< ", " << r.version[2] << ", " << r.version[3] << ", " << r.version[4] << ",\n"
		<< "\t" << quoted(r.shortInfo) << ",\n"
		<< "\t" << quoted(r.longInfo) << ",\n"
		<< "\tkSupportedTypes, " << r.supportedTypes.size() << ",\n"
		<< "\t" << iconName(r.own.large, "kLargeIcon") << ", " << iconName(r.own.mini, "kMiniIcon") << ",\n"
		<< "\tkTypeIcons, " << r.typeIcons.size() << ",\n"
		<< "};\n";

	std::string generated = out.str();
	std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
	file << generated;
	file.close();
	if (!file) {
		fprintf(stderr, "rescomp: cannot write %s\n", argv[2]);
		return 1;
	}
	return 0;
}
