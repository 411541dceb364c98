// The start-up text cache's file: a header, the stamps of what the answers
// depend on, the entries, and a checksum over all of it. Little-endian
// fixed-width fields; every length is checked against what is left, so a
// damaged or hostile file is refused, never read past its end.
#include "TextCache.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Errors.h>
#include <XdgDirectories.h>

namespace platform {

namespace {

const char kMagic[8] = {'H', 'M', 'T', 'X', 'T', 'C', '0', '1'};

// Limits no real cache comes near; a file claiming more is damaged.
const uint32 kMaxCount = 1 << 16;
const uint32 kMaxBytes = 1 << 24;

// What fontconfig reads from the environment, and where the user's
// configuration places are found.
const char* const kEnvironment[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT",
	"FC_LANG", "LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE", "HOME", "XDG_CONFIG_HOME",
	"XDG_DATA_HOME", "XDG_CACHE_HOME"};

uint64 checksum(const char* data, size_t size)
{
	uint64 hash = 1469598103934665603ull;  // FNV-1a
	for (size_t i = 0; i < size; i++) {
		hash ^= (uint8)data[i];
		hash *= 1099511628211ull;
	}
	return hash;
}

class Writer {
public:
	void U32(uint32 value) { Raw(&value, sizeof(value)); }
	void U64(uint64 value) { Raw(&value, sizeof(value)); }
	void I32(int32 value) { Raw(&value, sizeof(value)); }
	void F32(float value) { Raw(&value, sizeof(value)); }
	void Bytes(const std::string& value)
	{
		U32((uint32)value.size());
		fOut.append(value);
	}
	void Raw(const void* data, size_t size)
	{
		if (size > 0)  // an empty vector's data() may be null
			fOut.append((const char*)data, size);
	}
	std::string& Out() { return fOut; }

private:
	std::string fOut;
};

class Reader {
public:
	Reader(const char* data, size_t size) : fAt(data), fEnd(data + size) {}
	bool U32(uint32* value) { return Raw(value, sizeof(*value)); }
	bool U64(uint64* value) { return Raw(value, sizeof(*value)); }
	bool I32(int32* value) { return Raw(value, sizeof(*value)); }
	bool F32(float* value) { return Raw(value, sizeof(*value)); }
	bool Count(uint32* value) { return U32(value) && *value <= kMaxCount; }
	bool Bytes(std::string* value)
	{
		uint32 size;
		if (!U32(&size) || size > kMaxBytes || (size_t)(fEnd - fAt) < size)
			return false;
		value->assign(fAt, size);
		fAt += size;
		return true;
	}
	bool Raw(void* data, size_t size)
	{
		if ((size_t)(fEnd - fAt) < size)
			return false;
		if (size == 0)  // an empty vector's data() may be null
			return true;
		memcpy(data, fAt, size);
		fAt += size;
		return true;
	}
	bool AtEnd() const { return fAt == fEnd; }

private:
	const char* fAt;
	const char* fEnd;
};

// One dependency as it is now: missing, or its inode, size and time.
std::string stamp_of(const std::string& path)
{
	Writer out;
	struct stat st;
	if (stat(path.c_str(), &st) != 0) {
		out.U32(0);
		return out.Out();
	}
	out.U32(1);
	out.U64((uint64)st.st_dev);
	out.U64((uint64)st.st_ino);
	out.U64((uint64)st.st_size);
	out.U64((uint64)st.st_mtim.tv_sec);
	out.U64((uint64)st.st_mtim.tv_nsec);
	return out.Out();
}

std::string environment_stamp()
{
	Writer out;
	for (const char* name : kEnvironment) {
		const char* value = getenv(name);
		out.U32(value != NULL ? 1 : 0);
		out.Bytes(value != NULL ? value : "");
	}
	return out.Out();
}

bool read_glyph(Reader& in, Glyph* glyph)
{
	uint32 coverage, color;
	if (!in.I32(&glyph->width) || !in.I32(&glyph->height) || !in.I32(&glyph->left)
		|| !in.I32(&glyph->top) || !in.F32(&glyph->advance) || !in.U32(&coverage)
		|| !in.U32(&color))
		return false;
	if (glyph->width < 0 || glyph->height < 0 || glyph->width > 4096 || glyph->height > 4096)
		return false;
	size_t pixels = (size_t)glyph->width * glyph->height;
	if ((coverage != 0 && coverage != pixels) || (color != 0 && color != pixels))
		return false;
	glyph->coverage.resize(coverage);
	glyph->color.resize(color);
	return in.Raw(glyph->coverage.data(), coverage)
		&& in.Raw(glyph->color.data(), (size_t)color * sizeof(uint32));
}

}  // namespace

std::string text_cache_path()
{
	std::string cache;
	if (xdg_directory(XdgDirectory::kCache, &cache) != B_OK)
		return std::string();
	char exe[4096];
	ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
	if (length <= 0)
		return std::string();
	exe[length] = '\0';
	const char* name = strrchr(exe, '/');
	name = name != NULL ? name + 1 : exe;
	return cache + "/huemark/text/" + name + ".cache";
}

std::string encode_text_cache(const TextCacheContents& contents,
	const std::vector<std::string>& dependencies)
{
	Writer out;
	out.Raw(kMagic, sizeof(kMagic));
	out.Bytes(environment_stamp());
	out.U32((uint32)dependencies.size());
	for (const std::string& path : dependencies) {
		out.Bytes(path);
		out.Bytes(stamp_of(path));
	}
	out.U32((uint32)contents.files.size());
	for (const FontFile& file : contents.files) {
		out.Bytes(file.path);
		out.I32(file.index);
	}
	out.U32((uint32)contents.texts.size());
	for (const auto& [key, text] : contents.texts) {
		out.Bytes(key);
		out.F32(text.width);
		out.U32((uint32)text.glyphs.size());
		for (const ShapedGlyph& glyph : text.glyphs) {
			out.I32(glyph.font);
			out.U32(glyph.index);
			out.F32(glyph.x);
			out.F32(glyph.y);
			out.F32(glyph.advance);
			out.I32(glyph.cluster);
		}
	}
	out.U32((uint32)contents.glyphs.size());
	for (const auto& [key, glyph] : contents.glyphs) {
		out.U64(key);
		out.I32(glyph.width);
		out.I32(glyph.height);
		out.I32(glyph.left);
		out.I32(glyph.top);
		out.F32(glyph.advance);
		out.U32((uint32)glyph.coverage.size());
		out.U32((uint32)glyph.color.size());
		out.Raw(glyph.coverage.data(), glyph.coverage.size());
		out.Raw(glyph.color.data(), glyph.color.size() * sizeof(uint32));
	}
	out.U32((uint32)contents.heights.size());
	for (const auto& [key, height] : contents.heights) {
		out.U64(key);
		out.F32(height.ascent);
		out.F32(height.descent);
		out.F32(height.leading);
	}
	out.U64(checksum(out.Out().data(), out.Out().size()));
	return std::move(out.Out());
}

bool decode_text_cache(const std::string& bytes, TextCacheContents* out)
{
	*out = TextCacheContents();
	if (bytes.size() < sizeof(kMagic) + sizeof(uint64)
		|| memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
		return false;
	size_t body = bytes.size() - sizeof(uint64);
	uint64 sum;
	memcpy(&sum, bytes.data() + body, sizeof(sum));
	if (sum != checksum(bytes.data(), body))
		return false;
	Reader in(bytes.data() + sizeof(kMagic), body - sizeof(kMagic));

	std::string environment;
	if (!in.Bytes(&environment) || environment != environment_stamp())
		return false;
	uint32 count;
	if (!in.Count(&count))
		return false;
	for (uint32 i = 0; i < count; i++) {
		std::string path, stamp;
		if (!in.Bytes(&path) || !in.Bytes(&stamp) || stamp != stamp_of(path))
			return false;
	}

	TextCacheContents contents;
	if (!in.Count(&count))
		return false;
	for (uint32 i = 0; i < count; i++) {
		FontFile file;
		if (!in.Bytes(&file.path) || !in.I32(&file.index))
			return false;
		contents.files.push_back(file);
	}
	if (!in.Count(&count))
		return false;
	for (uint32 i = 0; i < count; i++) {
		std::pair<std::string, ShapedText> entry;
		uint32 glyphs;
		if (!in.Bytes(&entry.first) || !in.F32(&entry.second.width) || !in.Count(&glyphs))
			return false;
		for (uint32 g = 0; g < glyphs; g++) {
			ShapedGlyph glyph;
			if (!in.I32(&glyph.font) || !in.U32(&glyph.index) || !in.F32(&glyph.x)
				|| !in.F32(&glyph.y) || !in.F32(&glyph.advance) || !in.I32(&glyph.cluster))
				return false;
			if (glyph.font < 0 || glyph.font >= (int32)contents.files.size())
				return false;
			entry.second.glyphs.push_back(glyph);
		}
		contents.texts.push_back(std::move(entry));
	}
	if (!in.Count(&count))
		return false;
	for (uint32 i = 0; i < count; i++) {
		std::pair<uint64, Glyph> entry;
		if (!in.U64(&entry.first) || !read_glyph(in, &entry.second))
			return false;
		if ((int64)(entry.first >> 48) >= (int64)contents.files.size())
			return false;
		contents.glyphs.push_back(std::move(entry));
	}
	if (!in.Count(&count))
		return false;
	for (uint32 i = 0; i < count; i++) {
		std::pair<uint64, font_height> entry;
		if (!in.U64(&entry.first) || !in.F32(&entry.second.ascent)
			|| !in.F32(&entry.second.descent) || !in.F32(&entry.second.leading))
			return false;
		contents.heights.push_back(entry);
	}
	if (!in.AtEnd())
		return false;
	*out = std::move(contents);
	return true;
}

bool read_text_cache(const std::string& path, TextCacheContents* out)
{
	*out = TextCacheContents();
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	std::string bytes;
	struct stat st;
	bool read_all = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (off_t)kMaxBytes;
	if (read_all) {
		bytes.resize((size_t)st.st_size);
		size_t done = 0;
		while (done < bytes.size()) {
			ssize_t got = read(fd, &bytes[done], bytes.size() - done);
			if (got < 0 && errno == EINTR)
				continue;
			if (got <= 0)
				break;
			done += (size_t)got;
		}
		read_all = done == bytes.size();
	}
	close(fd);
	return read_all && decode_text_cache(bytes, out);
}

status_t write_text_cache(const std::string& path, const TextCacheContents& contents,
	const std::vector<std::string>& dependencies)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return B_BAD_VALUE;
	status_t status = create_directory_chain(path.substr(0, slash));
	if (status != B_OK)
		return status;
	std::string bytes = encode_text_cache(contents, dependencies);
	// A cache needs no sync: a file cut short by a crash fails its checksum
	// and is made again.
	std::string temporary = path + ".new-" + std::to_string(getpid());
	int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fd < 0)
		return status_from_errno(errno);
	size_t done = 0;
	while (done < bytes.size()) {
		ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
		if (wrote < 0 && errno == EINTR)
			continue;
		if (wrote <= 0) {
			status = status_from_errno(wrote < 0 ? errno : ENOSPC);
			break;
		}
		done += (size_t)wrote;
	}
	if (close(fd) != 0 && status == B_OK)
		status = status_from_errno(errno);
	if (status == B_OK && rename(temporary.c_str(), path.c_str()) != 0)
		status = status_from_errno(errno);
	if (status != B_OK)
		unlink(temporary.c_str());
	return status;
}

}  // namespace platform
