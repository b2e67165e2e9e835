// File access: designations, read-only files and slices, file streams, memory maps, file output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/stream.h"

namespace HalvorineCore {

constexpr int64_t KToEndOfFile = 0x7FFFFFFFFFFFFFFF;

/**
A parsed file designation: a file name; a name, a comma and a start offset, optionally a comma
and a length ("map.hvm,4096,1000"); or a colon and the number of an open descriptor (":7,0,5000").
*/
struct FileParam
    {
    /** A null or empty designation, or one beginning with a comma, fails with KErrorInvalidParameter. */
    explicit FileParam(const char* designation);

    int descriptor = -1;                // -1 when a file is named
    std::string name;                   // empty when a descriptor is named
    int64_t start = 0;
    int64_t length = KToEndOfFile;      // KToEndOfFile: to the end of the file
    };

/**
An open file or file slice for reading. It owns its descriptor: a descriptor named by a
designation is duplicated on open, so each file object closes only what it opened. Reads are
positional, so file objects sharing an open file never disturb each other's position.
*/
class BinaryInputFile
    {
    public:
    BinaryInputFile() = default;
    BinaryInputFile(const BinaryInputFile&) = delete;
    BinaryInputFile& operator=(const BinaryInputFile&) = delete;
    ~BinaryInputFile();

    void Open(const char* name, int64_t start, int64_t length);
    void Open(int descriptor, int64_t start, int64_t length);
    void Open(const FileParam& param);
    /** Fixes the slice: start must lie in the file and the length within the rest of it. */
    void SetStartAndLength(int64_t start, int64_t length);
    /** Moves to a position relative to the slice start; outside the slice fails with KErrorInvalidParameter. */
    void Seek(int64_t position);
    /**
    Reads up to count bytes at the current position and moves past them; 0 at the end of the slice.
    A failing read throws the system's code.
    */
    unsigned Read(uint8_t* buffer, unsigned count);

    int Descriptor() const { return m_descriptor; }
    int64_t Start() const { return m_start; }
    int64_t Length() const { return m_length; }
    /** The current position relative to the slice start. */
    int64_t Position() const { return m_position; }

    private:
    void Close();
    /** Takes ownership of an open descriptor and fixes the slice; closes it on failure. */
    void Adopt(int descriptor, int64_t start, int64_t length);

    int m_descriptor = -1;
    int64_t m_start = 0;
    int64_t m_length = 0;
    int64_t m_position = 0;
    };

int64_t FileSize(int descriptor);
int64_t FileSize(const char* name);
bool FileExists(const char* name);
/** The modification time in seconds since 1970; 0 for an empty name or a file that cannot be examined. */
int TimeStamp(const std::string& name);

/**
Reads a file, slice or descriptor through a buffer of at least 1024 bytes; "-" or "-.ext" reads
standard input, whose length is unknown (StreamLength fails with KErrorUnimplemented) and on which every seek fails
with 15. A failing read throws the system's code.
*/
class SimpleFileInputStream: public InputStream
    {
    public:
    SimpleFileInputStream(const std::string& designation, unsigned bufferSize);
    ~SimpleFileInputStream() override;
    /** Null and the failure in result instead of a throw; result is left alone on success. */
    static std::unique_ptr<SimpleFileInputStream> New(Result& result, const std::string& designation, unsigned bufferSize);

    void StreamRead(const uint8_t*& data, unsigned& length) override;
    bool StreamEnd() const override;
    void StreamSeek(int64_t position) override;
    int64_t StreamPosition() override;
    std::unique_ptr<InputStream> Copy() override;
    int64_t StreamLength() override;
    std::string StreamName() const override { return m_designation; }

    private:
    BinaryInputFile m_file;
    std::vector<uint8_t> m_buffer;
    std::string m_designation;
    int64_t m_length = -1;              // -1 when unknown (standard input)
    bool m_standardInput = false;
    bool m_end = false;
    // Standard input is read sequentially through a duplicate of descriptor 0 that this stream
    // owns; the position counts the bytes delivered from it.
    int m_inputDescriptor = -1;
    int64_t m_inputPosition = 0;
    };

/**
A read-only private mapping of a file or slice; a descriptor named by the designation is
duplicated, so the mapping never closes the caller's descriptor. An empty slice maps nothing.
*/
class MemoryMappedFile
    {
    public:
    explicit MemoryMappedFile(const std::string& designation);
    MemoryMappedFile(const MemoryMappedFile&) = delete;
    MemoryMappedFile& operator=(const MemoryMappedFile&) = delete;
    ~MemoryMappedFile();

    const uint8_t* Data() const { return m_data; }
    int64_t Length() const { return m_length; }

    private:
    int m_descriptor = -1;
    void* m_mapping = nullptr;
    size_t m_mappingLength = 0;
    const uint8_t* m_data = nullptr;
    int64_t m_length = 0;
    };

/** Delivers a memory-mapped file as one chunk; copies share the mapping. Past the end fails with KErrorEndOfData. */
class MemoryMappedFileInputStream: public InputStream
    {
    public:
    explicit MemoryMappedFileInputStream(const std::string& designation);

    void StreamRead(const uint8_t*& data, unsigned& length) override;
    bool StreamEnd() const override { return m_position >= m_length; }
    void StreamSeek(int64_t position) override;
    int64_t StreamPosition() override { return m_position; }
    std::unique_ptr<InputStream> Copy() override;
    int64_t StreamLength() override { return m_length; }
    std::string StreamName() const override { return m_designation; }

    private:
    MemoryMappedFileInputStream(const std::string& designation, std::shared_ptr<MemoryMappedFile> file);

    std::string m_designation;
    std::shared_ptr<MemoryMappedFile> m_file;
    const uint8_t* m_data;
    int64_t m_position = 0;
    int64_t m_length;
    };

/** Writes to a C stream that the caller opened and keeps. */
class OpenFileOutputStream: public OutputStream
    {
    public:
    explicit OpenFileOutputStream(std::FILE* file): m_file(file) { }
    /** A write error fails with the system's code. */
    void Write(const uint8_t* data, unsigned length) override;
    int64_t Position() const;

    protected:
    std::FILE* m_file;
    };

/** Creates or replaces a file and writes to it. */
class FileOutputStream: public OpenFileOutputStream
    {
    public:
    /** An empty name fails with KErrorInvalidParameter, a file that cannot be created with KErrorNotFound. */
    explicit FileOutputStream(const std::string& name);
    /** Null and the failure in result instead of a throw; result is left alone on success. */
    static std::unique_ptr<FileOutputStream> New(Result& result, const std::string& name);
    ~FileOutputStream() override;
    /** Writes out what is buffered and closes the file, failing with the system's code when that
        fails; the destructor closes a file not closed so, and cannot report a failure. */
    void Close();
    };

/**
Writes a file whole or not at all. The writer fills a file of the target's name in a new private
folder; Commit() puts its data on the disk and only then gives it to the target, so a writer that
fails leaves the target untouched, and a replacement destroyed without Commit() removes the folder
with whatever the writer left in it.

The target is the file the name stands for once symbolic links are followed (a relative link from
its link's folder). A plain file is replaced by a rename from a folder beside it, on the same file
system, so it holds either its old contents or the new ones, never a part; the new file keeps the
old one's permissions, and its owner where the process may set it. Other kinds of file, devices
and pipes, receive the data in place, so that a write to a full device fails with its system
error; so does a plain file of more than one name, so that every name sees the new contents (room
for them is claimed first where the file system can, but a crash while copying can leave it cut
short).
*/
class FileReplacement
    {
    public:
    /**
    An empty name fails with KErrorInvalidParameter; a folder as target, a loop of links, or a
    folder that cannot be made for the writer with the system's code.
    */
    explicit FileReplacement(const std::string& name);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    /** The file the writer creates and fills; nothing exists there until it does. */
    const std::string& TemporaryName() const { return m_temporaryName; }
    /** Gives the data to the target; fails with KErrorNotFound when the writer made no file, or the system's code. */
    void Commit();

    private:
    void CopyInto(int aSource);

    std::string m_name;                 // the target, links followed
    std::string m_folder;
    std::string m_temporaryName;
    bool m_exists = false;
    bool m_regular = false;
    bool m_inPlace = false;             // the data is copied into the target, not renamed over it
    uint32_t m_mode = 0;                // the existing target's permission bits, owner and group
    uint32_t m_owner = 0;
    uint32_t m_group = 0;
    bool m_committed = false;
    };

/** Writes a file whole or not at all (see FileReplacement) through an output stream. */
template<class F> void ReplaceFile(const std::string& name, F&& write)
    {
    FileReplacement replacement(name);
        {
        FileOutputStream stream(replacement.TemporaryName());
        write(static_cast<OutputStream&>(stream));
        stream.Close();
        }
    replacement.Commit();
    }

/** The absolute path of the running executable; fails with KErrorNotFound when it cannot be determined. */
std::string ExecutablePath();

} // namespace HalvorineCore

extern "C"
    {
    /**
    The length of the path of the executable (or of the module holding the caller), or -1. The
    path, without a NUL, is copied only when capacity is at least its length; dirname_length then
    receives the index of its last '/'.
    */
    int wai_getExecutablePath(char* out, int capacity, int* dirname_length);
    int wai_getModulePath(char* out, int capacity, int* dirname_length);
    }
