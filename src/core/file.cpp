#include "core/file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/outcome.h"
#include "core/result.h"

namespace HalvorineCore {

static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit");

namespace {

constexpr unsigned KMinimumBufferSize = 1024;
// The chunk length is 32 bits: beyond 4 GiB a mapping comes in more than one chunk.
constexpr int64_t KMaxChunkLength = 0xFFFFFFFF;
// The data pointer of an empty mapping: valid, never read.
const uint8_t KNoData[1] = { };

[[noreturn]] void ThrowSystemResult()
    {
    throw Result(SystemResult(errno ? errno : EIO));
    }

/**
An offset or length of a designation: optional white space and sign, then decimal digits up to the
first other character; no digits give 0, and a value beyond 64 bits is clamped.
*/
int64_t ParseNumber(const char* text)
    {
    const int saved = errno;
    const long long value = std::strtoll(text, nullptr, 10);
    errno = saved;
    return value;
    }

/** A private duplicate of a descriptor that the caller keeps, closed on exec. */
int DuplicateDescriptor(int descriptor)
    {
    const int duplicate = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        ThrowSystemResult();
    return duplicate;
    }

int OpenForReading(const char* name)
    {
    int descriptor;
    do
        descriptor = open(name, O_RDONLY | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        throw Result(KErrorNotFound);
    return descriptor;
    }

/** Checks a slice against the file size and resolves a length to the end of the file. */
void CheckSlice(int64_t size, int64_t start, int64_t& length)
    {
    if (start < 0 || start > size)
        throw Result(KErrorInvalidParameter);
    if (length == KToEndOfFile)
        length = size - start;
    else if (length < 0 || length > size - start)
        throw Result(KErrorInvalidParameter);
    }

bool NamesStandardInput(const std::string& designation)
    {
    const char* text = designation.c_str();
    return text[0] == '-' && (text[1] == 0 || text[1] == '.');
    }

} // namespace

FileParam::FileParam(const char* designation)
    {
    if (!designation || !*designation)
        throw Result(KErrorInvalidParameter);

    const char* comma = std::strchr(designation, ',');
    const size_t nameLength = comma ? size_t(comma - designation) : std::strlen(designation);
    if (comma)
        {
        start = ParseNumber(comma + 1);
        if (const char* second = std::strchr(comma + 1, ','))
            length = ParseNumber(second + 1);
        }
    if (nameLength == 0)
        throw Result(KErrorInvalidParameter);

    if (nameLength > 1 && designation[0] == ':' && designation[1] >= '0' && designation[1] <= '9')
        {
        // A number too large for a descriptor names none that can be open.
        const int64_t number = ParseNumber(designation + 1);
        descriptor = number > INT_MAX ? INT_MAX : int(number);
        }
    else
        name.assign(designation, nameLength);
    }

BinaryInputFile::~BinaryInputFile()
    {
    Close();
    }

void BinaryInputFile::Close()
    {
    if (m_descriptor >= 0)
        close(m_descriptor);
    m_descriptor = -1;
    m_start = m_length = m_position = 0;
    }

void BinaryInputFile::Open(const char* name, int64_t start, int64_t length)
    {
    if (!name || !*name)
        throw Result(KErrorInvalidParameter);
    Close();
    Adopt(OpenForReading(name), start, length);
    }

void BinaryInputFile::Open(int descriptor, int64_t start, int64_t length)
    {
    if (descriptor < 0)
        throw Result(KErrorInvalidParameter);
    Close();
    Adopt(DuplicateDescriptor(descriptor), start, length);
    }

void BinaryInputFile::Adopt(int descriptor, int64_t start, int64_t length)
    {
    m_descriptor = descriptor;
    try
        {
        SetStartAndLength(start, length);
        Seek(0);
        }
    catch (...)
        {
        Close();
        throw;
        }
    }

void BinaryInputFile::Open(const FileParam& param)
    {
    if (param.descriptor != -1)
        Open(param.descriptor, param.start, param.length);
    else
        Open(param.name.c_str(), param.start, param.length);
    }

void BinaryInputFile::SetStartAndLength(int64_t start, int64_t length)
    {
    CheckSlice(FileSize(m_descriptor), start, length);
    m_start = start;
    m_length = length;
    }

void BinaryInputFile::Seek(int64_t position)
    {
    if (position < 0 || position > m_length)
        throw Result(KErrorInvalidParameter);
    m_position = position;
    }

unsigned BinaryInputFile::Read(uint8_t* buffer, unsigned count)
    {
    const int64_t left = m_length - m_position;
    if (int64_t(count) > left)
        count = unsigned(left);
    if (count == 0)
        return 0;
    ssize_t got;
    do
        got = pread(m_descriptor, buffer, count, m_start + m_position);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        ThrowSystemResult();
    m_position += got;
    return unsigned(got);
    }

int64_t FileSize(int descriptor)
    {
    struct stat status;
    if (fstat(descriptor, &status) != 0)
        ThrowSystemResult();
    return status.st_size;
    }

int64_t FileSize(const char* name)
    {
    if (!name)
        throw Result(KErrorInvalidParameter);
    struct stat status;
    if (stat(name, &status) != 0)
        ThrowSystemResult();
    return status.st_size;
    }

bool FileExists(const char* name)
    {
    struct stat status;
    return name && stat(name, &status) == 0;
    }

int TimeStamp(const std::string& name)
    {
    struct stat status;
    if (name.empty() || stat(name.c_str(), &status) != 0)
        return 0;
    return int(status.st_mtime);
    }

SimpleFileInputStream::SimpleFileInputStream(const std::string& designation, unsigned bufferSize):
    m_buffer(std::max(bufferSize, KMinimumBufferSize)),
    m_designation(designation)
    {
    if (NamesStandardInput(designation))
        {
        m_standardInput = true;
        m_inputDescriptor = DuplicateDescriptor(0);
        }
    else
        {
        m_file.Open(FileParam(designation.c_str()));
        m_length = m_file.Length();
        }
    }

SimpleFileInputStream::~SimpleFileInputStream()
    {
    if (m_inputDescriptor >= 0)
        close(m_inputDescriptor);
    }

std::unique_ptr<SimpleFileInputStream> SimpleFileInputStream::New(Result& result, const std::string& designation, unsigned bufferSize)
    {
    return Outcome(result, [&]() -> std::unique_ptr<SimpleFileInputStream>
        {
        return std::make_unique<SimpleFileInputStream>(designation, bufferSize);
        });
    }

void SimpleFileInputStream::StreamRead(const uint8_t*& data, unsigned& length)
    {
    const unsigned size = unsigned(m_buffer.size());
    unsigned got;
    if (m_standardInput)
        {
        ssize_t n;
        do
            n = read(m_inputDescriptor, m_buffer.data(), size);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            ThrowSystemResult();
        got = unsigned(n);
        m_inputPosition += n;
        }
    else
        got = m_file.Read(m_buffer.data(), size);
    if (got == 0)
        m_end = true;
    data = m_buffer.data();
    length = got;
    }

bool SimpleFileInputStream::StreamEnd() const
    {
    if (m_standardInput)
        return m_end;
    return m_file.Position() == m_length;
    }

void SimpleFileInputStream::StreamSeek(int64_t position)
    {
    if (m_standardInput)
        throw Result(KErrorInvalidParameter);
    m_file.Seek(position);
    m_end = false;
    }

int64_t SimpleFileInputStream::StreamPosition()
    {
    return m_standardInput ? m_inputPosition : m_file.Position();
    }

std::unique_ptr<InputStream> SimpleFileInputStream::Copy()
    {
    auto copy = std::make_unique<SimpleFileInputStream>(m_designation, unsigned(m_buffer.size()));
    copy->SetFilePositionWidth(FilePositionWidth());
    return copy;
    }

int64_t SimpleFileInputStream::StreamLength()
    {
    if (m_standardInput)
        throw Result(KErrorUnimplemented);
    return m_length;
    }

MemoryMappedFile::MemoryMappedFile(const std::string& designation)
    {
    const FileParam param(designation.c_str());
    m_descriptor = param.descriptor != -1 ? DuplicateDescriptor(param.descriptor) : OpenForReading(param.name.c_str());
    try
        {
        int64_t length = param.length;
        CheckSlice(FileSize(m_descriptor), param.start, length);
        m_length = length;
        m_data = KNoData;
        if (length == 0)
            return;

        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pageSize <= 0)
            ThrowSystemResult();
        const int64_t offset = param.start - param.start % pageSize;
        const size_t mappingLength = size_t(param.start + length - offset);
        void* mapping = mmap(nullptr, mappingLength, PROT_READ, MAP_PRIVATE, m_descriptor, off_t(offset));
        if (mapping == MAP_FAILED)
            ThrowSystemResult();
        m_mapping = mapping;
        m_mappingLength = mappingLength;
        m_data = static_cast<const uint8_t*>(mapping) + (param.start - offset);
        }
    catch (...)
        {
        close(m_descriptor);
        throw;
        }
    }

MemoryMappedFile::~MemoryMappedFile()
    {
    if (m_mapping)
        munmap(m_mapping, m_mappingLength);
    if (m_descriptor >= 0)
        close(m_descriptor);
    }

MemoryMappedFileInputStream::MemoryMappedFileInputStream(const std::string& designation):
    MemoryMappedFileInputStream(designation, std::make_shared<MemoryMappedFile>(designation))
    {
    }

MemoryMappedFileInputStream::MemoryMappedFileInputStream(const std::string& designation, std::shared_ptr<MemoryMappedFile> file):
    m_designation(designation),
    m_file(std::move(file)),
    m_data(m_file->Data()),
    m_length(m_file->Length())
    {
    }

void MemoryMappedFileInputStream::StreamRead(const uint8_t*& data, unsigned& length)
    {
    if (m_position >= m_length)
        throw Result(KErrorEndOfData);
    const int64_t count = std::min(m_length - m_position, KMaxChunkLength);
    data = m_data + m_position;
    length = unsigned(count);
    m_position += count;
    }

void MemoryMappedFileInputStream::StreamSeek(int64_t position)
    {
    if (position < 0)
        throw Result(KErrorInvalidParameter);
    if (position > m_length)
        throw Result(KErrorEndOfData);
    m_position = position;
    }

std::unique_ptr<InputStream> MemoryMappedFileInputStream::Copy()
    {
    std::unique_ptr<MemoryMappedFileInputStream> copy(new MemoryMappedFileInputStream(m_designation, m_file));
    copy->SetFilePositionWidth(FilePositionWidth());
    return copy;
    }

void OpenFileOutputStream::Write(const uint8_t* data, unsigned length)
    {
    errno = 0;
    if (std::fwrite(data, 1, length, m_file) != length || std::ferror(m_file))
        ThrowSystemResult();
    }

int64_t OpenFileOutputStream::Position() const
    {
    return ftello(m_file);
    }

FileOutputStream::FileOutputStream(const std::string& name):
    OpenFileOutputStream(nullptr)
    {
    if (name.empty())
        throw Result(KErrorInvalidParameter);
    m_file = std::fopen(name.c_str(), "wbe");
    if (!m_file)
        throw Result(KErrorNotFound);
    }

FileOutputStream::~FileOutputStream()
    {
    if (m_file)
        std::fclose(m_file);
    }

void FileOutputStream::Close()
    {
    std::FILE* file = m_file;
    m_file = nullptr;
    errno = 0;
    if (std::fclose(file) != 0)
        ThrowSystemResult();
    }

namespace {

// As the kernel allows for one path.
constexpr int KMaxLinkHops = 40;

/** The file a name stands for: symbolic links followed, a relative one from its link's folder. */
std::string FollowLinks(std::string name)
    {
    for (int hops = 0;; hops++)
        {
        struct stat status;
        if (lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return name;
        if (hops == KMaxLinkHops)
            throw Result(SystemResult(ELOOP));
        std::string target(PATH_MAX, '\0');
        errno = 0;
        const ssize_t length = readlink(name.c_str(), target.data(), target.size());
        if (length < 0)
            ThrowSystemResult();
        if (size_t(length) == target.size())
            throw Result(SystemResult(ENAMETOOLONG));
        if (length == 0)
            throw Result(SystemResult(ENOENT));
        target.resize(size_t(length));
        const size_t slash = name.rfind('/');
        if (target.front() != '/' && slash != std::string::npos)
            target.insert(0, name, 0, slash + 1);
        name = std::move(target);
        }
    }

/** Closes a descriptor on every path out. */
class Descriptor
    {
    public:
    explicit Descriptor(int descriptor) noexcept: m_descriptor(descriptor) { }
    ~Descriptor() { if (m_descriptor >= 0) close(m_descriptor); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const noexcept { return m_descriptor; }
    /** Closes now, so that a failure to close is seen: 0 or the system's error. */
    int Close() noexcept
        {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return close(descriptor) == 0 ? 0 : errno;
        }

    private:
    int m_descriptor;
    };

/** Writes all the bytes; 0 or the system's error. */
int WriteAll(int descriptor, const uint8_t* data, size_t length) noexcept
    {
    while (length)
        {
        const ssize_t written = write(descriptor, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        data += written;
        length -= size_t(written);
        }
    return 0;
    }

} // namespace

FileReplacement::FileReplacement(const std::string& name)
    {
    if (name.empty())
        throw Result(KErrorInvalidParameter);
    m_name = FollowLinks(name);
    const size_t slash = m_name.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : m_name.substr(0, slash + 1);
    const std::string fileName = slash == std::string::npos ? m_name : m_name.substr(slash + 1);
    if (fileName.empty())
        throw Result(KErrorInvalidParameter);

    struct stat status;
    errno = 0;
    if (stat(m_name.c_str(), &status) == 0)
        {
        if (S_ISDIR(status.st_mode))
            throw Result(SystemResult(EISDIR));
        m_exists = true;
        m_mode = uint32_t(status.st_mode & 07777);
        m_owner = uint32_t(status.st_uid);
        m_group = uint32_t(status.st_gid);
        // A rename would give a new file to this name alone: a device or a pipe would become a
        // plain file, and the other names of a hard-linked file would keep the old contents.
        m_inPlace = !S_ISREG(status.st_mode) || status.st_nlink > 1;
        m_regular = S_ISREG(status.st_mode);
        }
    else if (errno != ENOENT)
        ThrowSystemResult();

    // A hidden folder beside the target keeps the rename on one file system and the writer's
    // name free: nothing else can be using it. What is copied into a device or a pipe is made in
    // the temporary folder instead, since a device's folder is no place for files.
    std::string folder = directory;
    if (m_inPlace && !m_regular)
        {
        const char* temporary = std::getenv("TMPDIR");
        folder = std::string(temporary && *temporary ? temporary : "/tmp") + "/";
        }
    folder += "." + fileName + ".XXXXXX";
    errno = 0;
    if (!mkdtemp(folder.data()))
        ThrowSystemResult();
    m_folder = std::move(folder);
    m_temporaryName = m_folder + "/" + fileName;
    }

FileReplacement::~FileReplacement()
    {
    // Writers may leave files of their own beside the temporary file (journals, for one).
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
    }

void FileReplacement::Commit()
    {
    if (m_committed)
        return;
    const Descriptor temporary(open(m_temporaryName.c_str(), O_RDONLY | O_CLOEXEC));
    if (temporary.Get() < 0)
        throw Result(KErrorNotFound);
    if (m_inPlace)
        CopyInto(temporary.Get());
    else
        {
        // The data reaches the disk before the rename, so that the name never refers to a file
        // that a crash could leave incomplete. The new file keeps the old one's permissions; its
        // owner only where the process may give it (ownership first, as it can clear mode bits).
        if (m_exists)
            {
            [[maybe_unused]] const int owned = fchown(temporary.Get(), uid_t(m_owner), gid_t(m_group));
            errno = 0;
            if (fchmod(temporary.Get(), mode_t(m_mode)) != 0)
                ThrowSystemResult();
            }
        errno = 0;
        if (fsync(temporary.Get()) != 0)
            ThrowSystemResult();
        errno = 0;
        if (std::rename(m_temporaryName.c_str(), m_name.c_str()) != 0)
            ThrowSystemResult();
        }
    m_committed = true;
    }

void FileReplacement::CopyInto(int aSource)
    {
    struct stat status;
    errno = 0;
    if (fstat(aSource, &status) != 0)
        ThrowSystemResult();
    const off_t length = status.st_size;
    // Opening a pipe waits for its reader.
    Descriptor target(open(m_name.c_str(), O_WRONLY | O_CLOEXEC));
    if (target.Get() < 0)
        ThrowSystemResult();
    int error = 0;
    if (m_regular)
        {
        // Room for the new contents is claimed before the old are overwritten, where the file
        // system can, so that a full disk fails with the file as it was.
        const int claimed = posix_fallocate(target.Get(), 0, length);
        if (claimed && claimed != EOPNOTSUPP && claimed != EINVAL)
            throw Result(SystemResult(claimed));
        }
    std::vector<uint8_t> buffer(0x10000);
    for (;;)
        {
        const ssize_t read = ::read(aSource, buffer.data(), buffer.size());
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            {
            error = read < 0 ? errno : 0;
            break;
            }
        if ((error = WriteAll(target.Get(), buffer.data(), size_t(read))))
            break;
        }
    if (!error && m_regular)
        error = ftruncate(target.Get(), length) == 0 && fsync(target.Get()) == 0 ? 0 : errno;
    const int closeError = target.Close();
    if (!error)
        error = closeError;
    if (error)
        throw Result(SystemResult(error));
    }

std::unique_ptr<FileOutputStream> FileOutputStream::New(Result& result, const std::string& name)
    {
    return Outcome(result, [&]() -> std::unique_ptr<FileOutputStream>
        {
        return std::make_unique<FileOutputStream>(name);
        });
    }

} // namespace HalvorineCore
